#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/Records.h"
#include "app/StepState.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/RichEdit.h"
#include "platform/forms/StdCtrls.h"

#include "scene/Engine.h" // WM_SCENE_DONE
#include "scene/Sprite.h" // WM_SPRITE_ACTION

class TBFile;
class TLogerr;
class TMediaPlayer;
class ioIsam;
class isamCall;
class rmIsam;
namespace platform {
struct DesktopCommand;
}

// Asks the main window to start the training of the trainee the user list holds (both
// parameters 0).
constexpr uint32_t WM_START_TRAINING = WM_USER + 2;

// The main window: start-up, menus, the step buttons and the training flow.
class TSorWin : public TForm {
public:
    explicit TSorWin(TComponent *owner);
    ~TSorWin() override;
    const char *ClassName() const override { return "TSorWin"; }

    // Components, as the form's layout declares them.
    TImage *Image;
    TPanel *Panel11;
    TBitBtn *BitBtn3; // Help
    TBitBtn *BitBtn4; // OK
    TBitBtn *BitBtn7; // Exit
    TBitBtn *BitBtn9; // Prev
    TBitBtn *BitBtn5; // Next
    TBitBtn *BitBtn6; // Stop
    TStatusBar *StatusBar;
    TPanel *PanelInfo;
    TRichEdit *InfoText;
    TMediaPlayer *MediaPlayer = nullptr;
    TPanel *Panel1; // hidden, never shown
    TLabel *Label;
    TSpeedButton *SpeedButton1;
    TPanel *Panel2;
    TPanel *Panel4;
    TRichEdit *Label40;
    TBitBtn *BitBtn1;  // Next
    TBitBtn *BitBtn2;  // Stop
    TRichEdit *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TBitBtn *BitBtn8;  // Prev
    TBitBtn *BitBtn10; // Exit
    TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
    TMainMenu *MainMenu;
    TMenuItem *Language, *Config, *Option, *Reset, *Messages, *Help, *Topics, *N1, *AboutMe, *Quit;
    TTimer *Timer;

    // Start-up and closing.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void Dispatch(TMessage &message) override;
    bool SetupDisplayMode();
    // One option of Flag= or of the command line, with its argument (null when none).
    void ApplyOption(int letter, const char *argument);
    void BuildLanguageMenu();
    void SetResourceBitmap(TMenuItem *item, const std::string &name);
    // What the options set, for those who read them from outside (tests).
    int32_t AutoPeriod() const { return AutoSeconds; }
    const UserRecord &PresetUser() const { return CurrentUser; }
    HWND Taskbar() const { return TaskbarWindow; }

    // Training start and levels.
    void CommencerClick(TObject *Sender);
    void StartTraining();
    void SetupLevels();

    // Step flow.
    void NextStep();
    void MoveStep(int delta, bool restart);
    void SceneFinished();
    void ShowStatus(const char *text);

    // Scene actions and the automatic mode.
    void SpriteActionChosen();
    void LookupStepConfig(const char *item0Caption, char *result /* 21 bytes */);
    void AutoDemoTick(TObject *Sender);

    // Diagnosis, wager and scoring; the step buttons.
    void BitBtn4Click(TObject *Sender); // OK
    void EvaluateAnswer();
    void BitBtn7Click(TObject *Sender); // Exit
    void BitBtn1Click(TObject *Sender); // Next
    void BitBtn8Click(TObject *Sender); // Prev
    void BitBtn3Click(TObject *Sender); // Help

    // Progress storage and server transfers.
    void SaveUserRecord();
    void SaveScore();
    void RestoreScore();
    bool ConnectServer();
    void BitBtn2Click(TObject *Sender); // Stop

    // Settings and language.
    void ConfigClick(TObject *Sender);
    void LanguageItemClick(TObject *Sender);

    // Menus, documents, outside programs.
    void ResetClick(TObject *Sender);
    void MessagesClick(TObject *Sender);
    void TopicsClick(TObject *Sender);
    void AboutMeClick(TObject *Sender);
    void QuitClick(TObject *Sender);
    void InfoTextMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void LaunchProgram(int mode, const char *program, const char *argument);
    HWND FindWindowByTitle(const char *text);
    void FormKeyPress(TObject *Sender, char &Key);
    void WndProc(TMessage &message) override;
    void MediaPlayerNotify(TObject *Sender);
    TBitmap *ResourceBitmap(const char *name);
    void ButtonClick(TObject *Sender);
    void SpeedButton1Click(TObject *Sender);
    void BeforeCommand();

    // Closing during a training: the unfinished step is saved to be played again, and the
    // training's log freed (called by FormCloseQuery once the user has said yes).
    void SaveOnClose();
    // One history line, unless in automatic mode or with -s.
    void WriteHistory(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // The step being played (its document, answers and scene).
    StepState &Step() { return CurrentStep; }

private:
    // Starts a program's command with the argument in its document's place (the no-wait
    // mode), reporting a failure as LaunchProgram does.
    void LaunchCommand(int mode, const platform::DesktopCommand &command, const std::string &argument);

    // Training flow helpers.
    int StepSlot() const; // the current step's slot, -1 outside the per-step arrays
    // The step can be answered: a first answer not yet given, or the second try.
    bool StepOpenForAnswer() const;
    int LevelSteps(int level) const;
    void SetLevelSteps(int level, int steps);
    void SetLevelDone(int level);
    void EndLevel();
    void EndTraining(bool save);
    bool OpenServerUsers();
    void SaveUnfinishedStep();
    std::string ScoreFilePath() const;
    std::string HistoryFilePath() const;
    void ScoreFileFailed(const char *direction, const std::string &path, const char *trace);
    bool LevelOneMissing = false; // the training's level-1 catalogue did not open

    TControl *SidePanel = nullptr;
    HWND TaskbarWindow = nullptr;
    rmIsam *ServerTable = nullptr; // owned
    GroupRecord CurrentGroup = GroupRecord::Blank();
    UserRecord CurrentUser = UserRecord::Blank();
    StepState CurrentStep{};
    int32_t AutoSeconds = 0;
    int32_t ActionCursor = 0;
    TVTE *Engine = nullptr;      // owned
    TLogerr *TraceLog = nullptr; // owned
    // What the step's first answer counted: its slot, the step's start, the time cost and the
    // time up to which its seconds ran. A second answer of the same step adds only the rest.
    struct AnswerCount {
        int32_t slot = -1, stepStart = 0, cost = 0, until = 0;
    } Counted;
};

extern TSorWin *SorWin;

// Shared objects, made by InitMainUnit before any form exists and freed by the main window's
// destroy handler: the GROUP and USERS tables (opened by the user list) and the history file
// (opened at each training start).
extern ioIsam *gGroupTable;
extern ioIsam *gUserTable;
extern TBFile *gHistoryFile;
// The drive of the program's own path is a CD-ROM drive: no progress and no settings are written.
extern bool gRunningFromCD;
// Static initialisation and exit of the main unit.
void InitMainUnit();
void ExitMainUnit();

// The level catalogue "MSG\<language>\<directory>LEVELnn.MSG" of a level.
std::string LevelCataloguePath(int level);
// The folder of a table's path (drive and directory), "" without a table.
std::string TableFolder(const isamCall *table);
// The name under which the table server knows a file or table of the course folder: "?:\"
// and its path relative to the course folder (the current folder), with '\' separators.
std::string ServerName(const std::string &localPath);
// The argument formats of the common catalogue: one per message 0 to 115, then a null.
constexpr int kCommonArgFormatCount = 116;
const char *const *CommonArgFormats();

// The common catalogue: opens "MSG\<language>\COMMON.MSG" into gMessages; 0, or -1 when missing.
int LoadCommonMessages();

// Version keys of the data version "1100:0400": the upper byte of each half counts.
int MaskVersionField(int v);
int VersionField(const char *text, int i);
uint32_t ParseVersionKey(const char *text);

// Number of items of the object's menu whose caption is exactly "-"; caption of action n.
int CountActionSeparators(Sprite *object);
const char *ActionName(Sprite *object, int n);
