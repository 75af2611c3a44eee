// The program's entry: the application object, the forms in their order, the loop.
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

int main() {
    try {
        Application->Initialize();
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
        Application->Run();
    } catch (const std::exception &e) {
        Application->ShowException(e);
    }
    return 0;
}
