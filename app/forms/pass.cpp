/*
 * Asks for a password and checks it against a scrambled one. FormCreate loads a first expected
 * password from PWD.DAT, and other code may overwrite ExpectedPassword before the dialog is shown.
 * BitBtn1Click passes the entry to PasswordMatches and ends the dialog with either result, so a
 * new try after a wrong password is up to the caller. Plain and scrambled texts are overwritten
 * with zeros once they have been used.
 */
#include "app/forms/pass.h"

#include <cstring>
#include <string>

#include "app/forms/Components.h"
#include "foundation/BFile.h"
#include "foundation/CheckConstant.h"
#include "foundation/Config.h"
#include "foundation/Crypt.h"
#include "foundation/Messages.h"
#include "platform/forms/Theme.h"

TPasswd *Passwd = nullptr;

namespace {

void Wipe(void *bytes, size_t n) {
    // The volatile pointer keeps the compiler from dropping writes to memory that is not read
    // again, as it may do with a plain memset.
    volatile unsigned char *p = static_cast<volatile unsigned char *>(bytes);
    while (n--)
        *p++ = 0;
}

// A key on a round plate: the dialog's picture, our own drawing.
const char *const kKeyArt[32] = {
    "................................", "................................", "..........kkkkkkkkkk............",
    "........kkyyyyyyyyyykk..........", ".......kyyyyyyyyyyyyyyk.........", "......kyyyyyyyyyyyyyyyyk........",
    ".....kyyyyykkkkkkkyyyyyyk.......", ".....kyyyykk.....kkyyyyyk.......", "....kyyyyk.........kyyyyyk......",
    "....kyyyyk.........kyyyyyk......", "....kyyyyk.........kyyyyyk......", "....kyyyyk.........kyyyyyk......",
    ".....kyyyykk.....kkyyyyyyk......", ".....kyyyyykkkkkkkyyyyyyyk......", "......kyyyyyyyyyyyyyyyyyk.......",
    ".......kkyyyyyyyyyyyyyyk........", ".........kkkkyyyyyykkkk.........", ".............kyyyyk.............",
    ".............kyyyyk.............", ".............kyyyykkkk..........", ".............kyyyyyyyk..........",
    ".............kyyyykkkk..........", ".............kyyyyk.............", ".............kyyyykkk...........",
    ".............kyyyyyyk...........", ".............kyyyykkk...........", ".............kyyyyk.............",
    ".............kyyyyk.............", "..............kkkk..............", "................................",
    "................................", "................................"};

} // namespace

bool PasswordMatches(const char *typed, const char *scrambled, int32_t key) {
    // The typed text, trimmed and upper-cased in a buffer of our own.
    size_t length = std::strlen(typed);
    // Bytes are compared as unsigned, because accented letters may be negative as char and would
    // then be trimmed like blanks. A text of blanks alone leaves begin equal to end and gives an
    // empty entry.
    size_t begin = 0, end = length;
    while (begin < end && static_cast<unsigned char>(typed[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(typed[end - 1]) <= ' ')
        --end;
    std::string entered(typed + begin, end - begin);
    // Only the plain letters a to z are changed; accented ones keep their bytes. The unscrambled
    // text is neither trimmed nor converted, so a stored password with small letters or outer
    // blanks matches no entry.
    for (char &c : entered)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    bool equal;
    {
        // The inner block ends the life of crypt right after its buffer has been wiped. The
        // comparison has to come before the wipe.
        TCrypt crypt(key);
        const uint32_t n = static_cast<uint32_t>(std::strlen(scrambled));
        const char *plain = crypt.Unscramble(scrambled, n);
        // The lengths are compared first, so ABC does not match ABCD and memcmp stays within both
        // texts.
        equal = std::strlen(plain) == entered.size() && std::memcmp(plain, entered.data(), entered.size()) == 0;
        Wipe(const_cast<char *>(crypt.Buffer()), crypt.Capacity());
    }
    Wipe(entered.data(), entered.size());
    return equal;
}

TPasswd::TPasswd(TComponent *owner) : TForm(owner) {
    Name = "Passwd";
    SetBorderStyle(bsToolWindow);
    Position = poScreenCenter;
    SetClientSize(300, 122);

    Bevel1 = MakeControl<TBevel>(this, this, "Bevel1", 6, 6, 288, 76);
    Bevel1->SetStyle(bsRaised);
    Image1 = MakeControl<TImage>(this, this, "Image1", 14, 16, 32, 32);
    Image1->SetTransparent(true);
    TBitmap key;
    // In the drawing k is black and y is gold, and the remaining points take the button face
    // colour. The bitmap is local and only has to last until Assign has passed the picture on.
    platform::theme::PictureFromArt(key, kKeyArt, 32, "k 000000 y E0B030", clBtnFace);
    Image1->Picture()->Assign(&key);
    Label = MakeControl<TLabel>(this, this, "Label", 56, 16, 230, 17);
    Label->SetShowAccelChar(false);
    Label->Font()->SetStyle(fsBold);
    Edit = MakeControl<TEdit>(this, this, "Edit", 56, 44, 226, 21);
    Edit->SetCharCase(ecUpperCase);
    BitBtn1 = MakeControl<TBitBtn>(this, this, "BitBtn1", 68, 90, 75, 25);
    BitBtn1->SetKind(bkOK);
    // Has to follow SetKind, which gives the button the OK result; otherwise a wrong password
    // could end the dialog with OK.
    BitBtn1->ModalResult = mrNone; // BitBtn1Click decides
    BitBtn1->OnClick = Method(this, &TPasswd::BitBtn1Click);
    BitBtn2 = MakeControl<TBitBtn>(this, this, "BitBtn2", 157, 90, 75, 25);
    BitBtn2->SetKind(bkCancel);

    OnCreate = Method(this, &TPasswd::FormCreate);
    OnShow = Method(this, &TPasswd::FormShow);
    OnDestroy = Method(this, &TPasswd::FormDestroy);
}

// The stored password stays in memory as long as the form does, and is cleared with it.
TPasswd::~TPasswd() { Wipe(ExpectedPassword, sizeof ExpectedPassword); }

void TPasswd::FormCreate(TObject *) {
    // The language is read once, when the form is created; unlike the about box, a later showing
    // does not reopen the catalogue.
    std::string path = std::string("MSG\\") + gConfig[CFG_LANGUAGE] + "\\PASSWD.MSG";
    Catalogue = std::make_unique<TMessages>(path.c_str(), 0);
    Catalogue->checkModulus = CheckConstant();
    // A start value only: the user list puts the chosen trainee's password here.
    std::memset(ExpectedPassword, 0, sizeof ExpectedPassword);
    TBFile file;
    // Without the file, or when no line can be read, the expected password stays all zeros.
    if (file.Open("PWD.DAT", BF_READ | BF_EXISTING, 0)) {
        char line[40] = {};
        if (file.ReadLine(line, sizeof line, '\n') >= 0) {
            // Forces an end within the 40 bytes, so the copy with its NUL fits the 41 bytes of
            // ExpectedPassword.
            line[sizeof line - 1] = '\0';
            std::memcpy(ExpectedPassword, line, std::strlen(line) + 1);
        }
        Wipe(line, sizeof line);
        file.Close();
    }
    Edit->SetMaxLength(40);
    Edit->SetPasswordChar('#');
}

void TPasswd::FormShow(TObject *) {
    // A missing catalogue or message gives an empty caption instead of a null pointer.
    auto text = [this](uint32_t n) -> std::string {
        const char *t = Catalogue ? Catalogue->GetText(n) : nullptr;
        return t ? t : "";
    };
    SetCaption(text(2));
    Label->SetCaption(text(3));
    BitBtn1->SetCaption(text(0));
    BitBtn2->SetCaption(text(1));
    Edit->Clear();
    SetActiveControl(Edit);
}

void TPasswd::BitBtn1Click(TObject *) {
    // The same constant serves as the key here and as the check value of the catalogue. The field
    // is cleared straight after the comparison, whichever way it went.
    bool right = PasswordMatches(Edit->Text().c_str(), ExpectedPassword, CheckConstant());
    Edit->Clear();
    ModalResult = right ? mrOk : mrIgnore;
}

void TPasswd::FormDestroy(TObject *) { Catalogue.reset(); }
