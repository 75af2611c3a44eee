#include "app/Program.h"

#include <exception>

#include "app/forms/AVI.h"
#include "app/forms/DiagHlp.h"
#include "app/forms/Help02.h"
#include "app/forms/Help04.h"
#include "app/forms/ListUser.h"
#include "app/forms/UserOpt.h"
#include "app/forms/about.h"
#include "app/forms/confirm.h"
#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "app/forms/pass.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"

namespace {
std::vector<std::string> gWords{"sorbane"};
std::vector<char *> gArgv;
} // namespace

void SetCommandLine(const std::vector<std::string> &words) {
    gWords = words.empty() ? std::vector<std::string>{"sorbane"} : words;
    gArgv.clear();
}

int CommandLineCount() { return static_cast<int>(gWords.size()); }

char **CommandLineWords() {
    if (gArgv.empty()) {
        for (std::string &w : gWords)
            gArgv.push_back(w.data());
        gArgv.push_back(nullptr);
    }
    return gArgv.data();
}

void CreateProgramForms() {
    try {
        Application->CreateForm(SorWin);
        Application->CreateForm(Apropos);
        Application->CreateForm(WinBox);
        Application->CreateForm(UsrList);
        Application->CreateForm(Gambit);
        Application->CreateForm(Diag);
        Application->CreateForm(EditView);
        Application->CreateForm(HlpDiag);
        Application->CreateForm(Hlp02);
        Application->CreateForm(Hlp04);
        Application->CreateForm(Passwd);
        Application->CreateForm(AVIview);
        Application->CreateForm(UserOption);
    } catch (const std::exception &e) {
        Application->ShowException(e);
        Application->Terminate();
    }
}

bool StartProgram() {
    InitMainUnit();
    Application->Initialize();
    CreateProgramForms();
    return Application->Start();
}

int WinMain() {
    try {
        if (StartProgram())
            Application->Run();
    } catch (const std::exception &e) {
        Application->ShowException(e);
    }
    return 0;
}
