/*
 * Takes the program from its start to its end. WinMain calls StartProgram, which resets the shared
 * objects, initialises the application and makes the forms, and the loop runs only when the start
 * reports success. The words given to SetCommandLine are held here and handed out as an argv
 * array; they must be set before the forms are made, because the main window's creation handler
 * parses them.
 */
#include "app/Program.h"

#include <exception>
#include <tuple>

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
    // Built on first use. The entries point into gWords, so SetCommandLine empties this array
    // whenever the words change.
    if (gArgv.empty()) {
        for (std::string &w : gWords)
            gArgv.push_back(w.data());
        gArgv.push_back(nullptr);
    }
    return gArgv.data();
}

namespace {
// The program's forms, in the order they are made.
auto ProgramForms() {
    return std::tie(SorWin, Apropos, WinBox, UsrList, Gambit, Diag, EditView, HlpDiag, Hlp02, Hlp04, Passwd, AVIview,
                    UserOption);
}
} // namespace

void CreateProgramForms() {
    try {
        std::apply([](auto &...form) { (Application->CreateForm(form), ...); }, ProgramForms());
    } catch (const std::exception &e) {
        Application->ShowException(e);
        Application->Terminate();
    }
}

void ForgetProgramForms() {
    std::apply([](auto &...form) { ((form = nullptr), ...); }, ProgramForms());
}

bool StartProgram() {
    // Must precede the forms: run later, it would wipe the configuration and flags that FormCreate
    // loads.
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
