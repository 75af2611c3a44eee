#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TMessages;

// The about box: the title, the build date, the texts of ABOUT.MSG, the system-information
// button and the mail and web links.
class TApropos : public TForm {
public:
    explicit TApropos(TComponent *owner);
    ~TApropos() override;
    const char *ClassName() const override { return "TApropos"; }

    TPanel *Panel1, *Panel2;
    TLabel *Label1, *Label2, *Label6;
    TImage *Image1;
    TBevel *Bevel1;
    TLabel *Label3, *Label4, *Label7, *Label9, *Label5, *Label8, *Label10, *Label11, *Label12, *Label13;
    TButton *Button1, *Button2;
    TBitBtn *BitBtn1;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void FormKeyPress(TObject *Sender, char &Key);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Label8Click(TObject *Sender);
    void Label10Click(TObject *Sender);
    void Label11Click(TObject *Sender);
    void SendMail(const std::string &address);

    // The build date and time as the program was made, and the abbreviations it is read with.
    static const char *const kBuildDate;
    static const char *const kBuildTime;
    // The month line of the build date from the catalogue's month names (message 14): empty
    // when the list has too few lines.
    static std::string BuildMonth(const char *monthNames);
    const std::string &ToolPath() const { return toolPath_; }

private:
    // Starts the program of a registered command with the argument; the box closes with OK
    // when it started.
    void StartRegistered(const std::string &command, const std::string &argument);
    std::unique_ptr<TMessages> about_;
    std::string toolPath_;
};

extern TApropos *Apropos;
