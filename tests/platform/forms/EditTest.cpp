// The single-line edit: typing, letter case, length limit, password echo, keys and focus.
#include <gtest/gtest.h>

#include "platform/forms/Buttons.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

// The controls are created with the form as their owner, so these are plain pointers that the
// tests don't delete.
struct EditForm {
    TForm *form;
    TEdit *first, *second;
    TBitBtn *ok, *cancel;
};

// Leaves the form unshown, because some tests need Show and others ShowModal. The names set here
// make up the paths the Driver uses, such as "F.First".
EditForm MakeForm() {
    EditForm f;
    f.form = NewForm<TForm>(Application);
    f.form->Name = "F";
    f.form->SetBorderStyle(bsDialog);
    f.form->SetClientSize(300, 120);
    auto edit = [&](const char *name, int top) {
        auto *e = new TEdit(f.form);
        e->Name = name;
        e->SetParent(f.form);
        e->SetBounds(10, top, 200, 21);
        return e;
    };
    f.first = edit("First", 10);
    f.second = edit("Second", 40);
    auto button = [&](const char *name, TBitBtnKind kind, int left) {
        auto *b = new TBitBtn(f.form);
        b->Name = name;
        b->SetParent(f.form);
        b->SetKind(kind);
        b->SetBounds(left, 80, 75, 25);
        return b;
    };
    f.ok = button("Ok", bkOK, 40);
    f.cancel = button("Cancel", bkCancel, 140);
    return f;
}

} // namespace

TEST(Edit, TypedTextBecomesCodePageBytesInItsCase) {
    Driver d;
    EditForm f = MakeForm();
    f.form->Show();
    f.first->SetCharCase(ecUpperCase);
    d.Type("F.First", "zoé müller ß€");
    // The typed UTF-8 ends up as one byte per character: é becomes capital C9 and ü becomes DC.
    // The ß (DF) and the euro sign (80) have no capital in the code page and stay as they are.
    EXPECT_EQ("ZO\xC9 M\xDCLLER \xDF\x80", f.first->Text());
    // A character the code page cannot hold is refused with a beep; the rest goes in.
    int beeps = d.Backend().Beeps();
    // C5 81 is the UTF-8 form of one letter outside the code page, so one beep is expected, not
    // two. The literal is split because the b would otherwise be read as a further hex digit of
    // \x81.
    d.Type("F.Second", "a\xC5\x81" "b");
    EXPECT_EQ("ab", f.second->Text());
    EXPECT_EQ(beeps + 1, d.Backend().Beeps());
    f.second->SetCharCase(ecLowerCase);
    EXPECT_EQ("ab", f.second->Text());
    // The case rule also applies to text set by the program: both C9 bytes come back as E9.
    f.second->SetText("\xC9T\xC9");
    EXPECT_EQ("\xE9t\xE9", f.second->Text());
}

TEST(Edit, LimitEditingKeysAndPasswordEcho) {
    Driver d;
    EditForm f = MakeForm();
    f.form->Show();
    f.first->SetMaxLength(5);
    d.Type("F.First", "abcdefgh");
    EXPECT_EQ("abcde", f.first->Text());
    d.Key("F.First", VK_BACK);
    d.Key("F.First", VK_HOME);
    d.Key("F.First", VK_DELETE);
    d.Key("F.First", VK_RIGHT);
    d.Type("F.First", "X");
    // From "abcde", Backspace leaves "abcd", Home and Delete leave "bcd", and Right puts the caret
    // after the b. The X goes in there, giving "bXcd" with the caret at 2.
    EXPECT_EQ("bXcd", f.first->Text());
    EXPECT_EQ(2, f.first->SelStart());
    d.Key("F.First", VK_END);
    d.Type("F.First", "YZ"); // the limit takes one of the two
    EXPECT_EQ("bXcdY", f.first->Text());

    f.second->SetPasswordChar('#');
    d.Type("F.Second", "secret");
    EXPECT_EQ("secret", f.second->Text());
    // The real text is available from Text() alone; the state and the dump carry the echo, one #
    // for each of the six characters.
    auto state = d.State("F.Second");
    EXPECT_EQ("######", state.values["text"]);
    EXPECT_EQ("", state.caption);
    EXPECT_EQ(d.Dump("F").find("secret"), std::string::npos);
    f.second->Clear();
    EXPECT_EQ("", f.second->Text());
    d.Snapshot("F"); // paints with the caret
}

TEST(Edit, TabEnterAndEscapeActAsInADialog) {
    Driver d;
    EditForm f = MakeForm();
    int result = -1;
    // The answer has to be queued before ShowModal, which doesn't return until the dialog closes.
    // The callback runs while the dialog is up, and its last key ends it.
    d.Answer([&](TCustomForm &) {
        d.Type("F.First", "a");
        d.Key("F.First", VK_TAB);
        EXPECT_TRUE(f.second->Focused());
        d.Key("F.Second", VK_TAB, ssShift);
        EXPECT_TRUE(f.first->Focused());
        EXPECT_EQ("a", f.first->Text()); // Tab types nothing
        d.Key("F.First", VK_RETURN);
    });
    result = f.form->ShowModal();
    EXPECT_EQ(mrOk, result);
    d.Answer([&](TCustomForm &) { d.Key("F.First", VK_ESCAPE); });
    EXPECT_EQ(mrCancel, f.form->ShowModal());
    EXPECT_EQ("a", f.first->Text()); // Enter and Escape type nothing either
}
