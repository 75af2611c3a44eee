// Choosing a trainee in the list: the overlays, the confirmation, the name check, the password
// and the one WM_START_TRAINING per admission; damaged tables admit nobody.
#include "tests/app/UserListFixture.h"

#include "foundation/Config.h"
#include "foundation/Crypt.h"
#include "tests/support/TempDir.h"

using namespace userlist;

namespace {

// Four trainees of group 2, with names chosen for the name check: one has accents, one lower-case
// letters and one 22 letters. Only ANNA has a password; since an entry is put in upper case before
// it is compared, abc must end up stored as ABC for her to be admitted.
const char kListing[] = "group 2 \"Caf\\xE9\"\n"
                        "user 2 3 \"ZO\\xC9 M\\xDCLLER\"\n"
                        "user 2 5 Zoe\n"
                        "user 2 7 ANNA Password=abc\n"
                        "user 2 8 ABCDEFGHIJKLMNOPQRSTUV\n";

// The tables must be written before ShowList, which fills the list from them. Answers to boxes are
// queued on the driver before Choose, because the click runs the whole admission, dialogs
// included, before it returns.
struct Admission : UserListTest {
    void SetUp() override {
        UserListTest::SetUp();
        Tables(kListing);
        ShowList();
    }
    // Clicks the row of a trainee by name and answers what follows in order.
    void Choose(const std::string &name) {
        // The row is found by its shown text, so in author mode the name needs its suffix, as in
        // "Zoe (grp:2 - id:5)". A name not in the list ends only this helper, not the calling
        // test.
        std::vector<std::string> names = Names();
        auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        ClickRow(static_cast<int>(it - names.begin()));
    }
    bool ListShows() { return d.State("UsrList").visible; }
};

} // namespace

TEST_F(Admission, ConfirmationYesAdmitsOnceAndNoKeepsTheList) {
    d.Answer(mrNo);
    Choose("Zoe");
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_EQ("Vous \xEAtes Zoe ?", d.Boxes()[0].text);
    EXPECT_EQ("Caf\xE9", d.Boxes()[0].caption);
    EXPECT_EQ(8, d.Boxes()[0].buttonSet);
    EXPECT_EQ(32, d.Boxes()[0].icon);
    EXPECT_TRUE(ListShows());
    // -1 stands for nobody chosen; a refusal must leave it so.
    EXPECT_EQ(-1, UsrList->Tag);
    EXPECT_EQ(0, StartMessages());

    d.Answer(mrYes);
    Choose("Zoe");
    // The user number is in the low eight bits and the group above them: 517 for user 5 of group
    // 2. The start message carries only zeros, so the Tag is what tells who was admitted.
    EXPECT_EQ(2 * 256 + 5, UsrList->Tag);
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(1, StartMessages());
    ASSERT_FALSE(d.Messages().empty());
    EXPECT_EQ(0u, d.Messages().back().wParam);
    EXPECT_EQ(0, d.Messages().back().lParam);
    EXPECT_NE(d.Messages().back().target.find("Main"), std::string::npos) << d.Messages().back().target;
    EXPECT_TRUE(d.Problems().empty());
}

TEST_F(Admission, TheFocusedRowIsChosenByEnterAndByAClickBelowTheRows) {
    d.Key("UsrList.ListView", VK_DOWN); // the first row
    d.Key("UsrList.ListView", VK_DOWN);
    d.Answer(mrNo);
    d.Key("UsrList.ListView", VK_RETURN);
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_EQ("Vous \xEAtes Zoe ?", d.Boxes()[0].text);
    d.Answer(mrYes);
    // Ten pixels above the list's lower edge lies under the four rows; the click takes the focused
    // row, still Zoe after the refusal.
    Press("UsrList.ListView", {200, UsrList->ListView->Height() - 10});
    EXPECT_EQ(2 * 256 + 5, UsrList->Tag);
    EXPECT_EQ(1, StartMessages());
}

TEST_F(Admission, NameCheckAcceptsTheExactNameTypedInUpperCase) {
    // With this setting the typed name replaces the yes-or-no question: the loop over the boxes
    // below finds refusals only.
    gConfig.Store(CFG_CHECKID, "1");
    struct Case {
        const char *name;                // the row
        std::vector<std::string> tries;  // typed one after the other
        bool admitted;
    } cases[] = {
        {"ZO\xC9 M\xDCLLER", {"zoe muller", "zoé müller"}, true}, // typed UTF-8 meets the stored bytes
        {"Zoe", {"zoe", "Zoe"}, false},                           // lower case can never match
        {"ABCDEFGHIJKLMNOPQRSTUV", {"abcdefghijklmnopqrstuv"}, false}, // longer than the edit takes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.ClearLogs();
        // An admission sets the Tag and hides the list, so both are put back before the next case.
        UsrList->Tag = -1;
        ShowList();
        std::vector<std::string> shown;
        d.Answer([&](TCustomForm &form) {
            EXPECT_EQ("EditView", form.Name);
            EXPECT_EQ("Identification", form.Caption());
            EXPECT_EQ("Tapez votre nom :", d.State("EditView.Label").caption);
            EXPECT_TRUE(EditView->Edit->Focused());
            for (const std::string &t : c.tries) {
                EditView->Edit->Clear();
                // Comparing addresses tells the last try from the others, even if two had the same
                // text. The refusal box opens inside the click on BitBtn1, so its answer must be
                // queued before that click.
                if (!c.admitted || &t != &c.tries.back())
                    d.Answer(mrOk); // the refusal box
                d.Type("EditView.Edit", t);
                shown.push_back(EditView->Edit->Text());
                d.Click("EditView.BitBtn1");
                if (!c.admitted || &t != &c.tries.back()) {
                    EXPECT_TRUE(EditView->Visible()); // stays open for another try
                }
            }
            // A refused entry keeps the dialog open; without this click the modal loop would not
            // end.
            if (!c.admitted)
                d.Click("EditView.BitBtn2");
        });
        Choose(c.name);
        EXPECT_EQ(c.admitted ? 1 : 0, StartMessages());
        EXPECT_EQ(c.admitted, UsrList->Tag != -1);
        size_t refusals = 0;
        for (const auto &b : d.Boxes()) {
            EXPECT_EQ("Ce n'est pas votre nom", b.text);
            EXPECT_EQ("Erreur", b.caption);
            EXPECT_EQ(16, b.icon);
            ++refusals;
        }
        // One refusal for each try but the admitted one: 2 - 1 = 1 for the accented name, 2 for
        // Zoe, 1 for the long name.
        EXPECT_EQ(c.tries.size() - (c.admitted ? 1 : 0), refusals);
    }
}

TEST_F(Admission, PasswordAdmitsTheTrimmedUpperCasedEntry) {
    // Blanks are trimmed at the ends only: "  abc  " becomes ABC and passes, while "ab c" keeps
    // its inner blank and fails. A null entry stands for leaving with Escape.
    struct Case {
        const char *typed;
        int result; // the dialog's
    } cases[] = {{"  abc  ", mrOk}, {"ABC", mrOk}, {"abd", mrIgnore}, {"ab c", mrIgnore}, {nullptr, mrCancel}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(cancel)");
        d.ClearLogs();
        UsrList->Tag = -1;
        ShowList();
        d.Answer(mrYes); // the confirmation
        d.Answer([&](TCustomForm &form) {
            EXPECT_EQ("Passwd", form.Name);
            EXPECT_EQ("Mot de passe", form.Caption());
            EXPECT_EQ("Valider", d.State("Passwd.BitBtn1").caption);
            EXPECT_EQ("#", d.State("Passwd.Edit").values["passwordchar"]);
            EXPECT_EQ("40", d.State("Passwd.Edit").values["maxlength"]);
            if (!c.typed) {
                d.Key("Passwd.Edit", VK_ESCAPE);
                return;
            }
            if (c.result == mrIgnore)
                d.Answer(mrOk); // the wrong-password box comes after the dialog
            d.Type("Passwd.Edit", c.typed);
            EXPECT_EQ(std::string(std::strlen(c.typed), '#'), d.State("Passwd.Edit").values["text"]);
            d.Key("Passwd.Edit", VK_RETURN);
        });
        Choose("ANNA");
        EXPECT_EQ(c.result == mrOk ? 1 : 0, StartMessages());
        EXPECT_EQ(c.result == mrOk ? 2 * 256 + 7 : -1, UsrList->Tag);
        EXPECT_EQ(c.result != mrOk, ListShows());
        // -1 stays if no password dialog was shown at all, which then fails the comparison.
        int dialogResult = -1;
        for (const auto &[form, result] : d.Modals())
            if (form == "Passwd")
                dialogResult = result;
        EXPECT_EQ(c.result, dialogResult);
        // The confirmation box, then the wrong-password box only.
        ASSERT_EQ(c.result == mrIgnore ? 2u : 1u, d.Boxes().size());
        if (c.result == mrIgnore) {
            EXPECT_EQ("Mot de passe faux", d.Boxes()[1].text);
            EXPECT_EQ("Mot de passe", d.Boxes()[1].caption);
            EXPECT_EQ(5, d.Boxes()[1].buttonSet);
            EXPECT_EQ(16, d.Boxes()[1].icon);
        }
        // Nothing of the password stays in the edit, and no box shows it.
        EXPECT_EQ("", Passwd->Edit->Text());
        for (const auto &b : d.Boxes())
            EXPECT_EQ(b.text.find("ABC"), std::string::npos);
    }
}

TEST_F(Admission, PasswordCheckComparesWithTheUnscrambledStoredText) {
    const int32_t key = CheckConstant();
    auto scrambled = [&](const std::string &plain) {
        std::string out(plain.size(), '\0');
        ScrambleBytes(key, plain.data(), out.data(), static_cast<uint32_t>(plain.size()));
        return out;
    };
    EXPECT_TRUE(PasswordMatches(" secret ", scrambled("SECRET").c_str(), key));
    // Only the entry is put in upper case, so SECRET is compared with secret and fails.
    EXPECT_FALSE(PasswordMatches("secret", scrambled("secret").c_str(), key)); // stored lower case
    EXPECT_FALSE(PasswordMatches("SECRE", scrambled("SECRET").c_str(), key));
    EXPECT_FALSE(PasswordMatches("SECRET", scrambled("SECRET").c_str(), key + 1));
    EXPECT_TRUE(PasswordMatches("\x01", "", key)); // an empty stored text and an empty entry
    // The stored field is copied bounded and terminated, also when it holds no NUL.
    UserRecord r = UserRecord::Blank();
    r.SetPassword(scrambled("ABCDEFGHIJKLMNOPQRSTU").c_str());
    EXPECT_EQ(scrambled("ABCDEFGHIJKLMNOPQRSTU"), std::string(r.Data() + UserRecord::kPassword));
    // The X takes the place of the NUL after the 21 stored bytes, and the Z fill shows whether the
    // copy writes an end of its own. The result must be the 21 bytes and the X, 22 in all, and
    // then a NUL.
    r.bytes[UserRecord::kPassword + 21] = 'X';
    r.bytes[UserRecord::kDiagMode] = 'Y';
    std::memset(Passwd->ExpectedPassword, 'Z', sizeof Passwd->ExpectedPassword);
    r.Password(Passwd->ExpectedPassword, sizeof Passwd->ExpectedPassword);
    EXPECT_EQ(22u, std::strlen(Passwd->ExpectedPassword));
}

TEST_F(Admission, OverlaysStayInForceAndAuthorModeSummarisesThem) {
    gProgramFlags = FLAG_DEBUG;
    // The rows are filled anew so that they carry the group and user numbers of author mode, by
    // which Choose finds them.
    UsrList->Hide();
    ShowList();
    gConfig.Store(CFG_GAZ, "R22");
    gConfig.Store(CFG_UNIT, "SI");
    gConfig.Store(CFG_START, "1");
    gConfig.Store(CFG_SYMBOL, "1");
    gConfig.Store(CFG_DIRECTORY, "");
    gConfig.Store(CFG_RANDOM, "");
    std::string at = std::string(kTables) + "/";
    // INI.002 belongs to group 2 and is laid over the settings first, INI005.002 to its user 5 and
    // comes second. Gaz goes from R22 to R134A, Unit from SI through US to IMP, Symbol from 1 to
    // 2; Start, in neither file, stays 1.
    File(at + "INI.002", "Gaz=R134A\r\nUnit=US\r\n\r\n");
    File(at + "INI005.002", "Unit=IMP\r\nSymbol=2\r\n");
    d.Answer(mrOk); // the summary
    d.Answer(mrNo); // the confirmation
    Choose("Zoe (grp:2 - id:5)");
    ASSERT_EQ(2u, d.Boxes().size());
    const std::string folder = "DATA\\PROD\\FR";
    EXPECT_EQ("grp: " + folder + "\\INI.002\nusr: " + folder + "\\INI005.002\nlang: FR\ngaz: R134A\nunit: IMP\n"
              "symb: 2\ndir: \nstart: 1\nrand: ",
              d.Boxes()[0].text);
    EXPECT_EQ("Auteur", d.Boxes()[0].caption);
    EXPECT_EQ(64, d.Boxes()[0].icon);
    // Refused, and still the overlays hold; a trainee without his own file keeps them too.
    EXPECT_STREQ("IMP", gConfig[CFG_UNIT]);
    d.Answer(mrOk);
    d.Answer(mrNo);
    Choose("ANNA (grp:2 - id:7)");
    // Unit is US again because the group's file is applied anew, while Symbol keeps the 2 from
    // Zoe's file: the settings are not reset between two choices.
    EXPECT_EQ("grp: " + folder + "\\INI.002\nlang: FR\ngaz: R134A\nunit: US\nsymb: 2\ndir: \nstart: 1\nrand: ",
              d.Boxes()[2].text);
    EXPECT_EQ(0, StartMessages());
}

TEST_F(Admission, ARowWhoseRecordIsGoneGivesTheTablesBox) {
    // Another program emptied the table after the list was filled.
    gUserTable->Key().Preset(1);
    // A record blank but for group and user number serves as the search key. Read makes Zoe's
    // record the current one, which isdelcurr then deletes straight from the table while the list
    // still shows her row.
    UserRecord zoe = UserRecord::Blank();
    zoe.SetGroupNo(2);
    zoe.SetUserNo(5);
    ASSERT_EQ(0, gUserTable->Start(0, zoe.Data(), 5));
    ASSERT_EQ(0, gUserTable->Read(zoe.Data(), 5));
    ASSERT_EQ(0, isdelcurr(gUserTable->fileNumber));
    Choose("Zoe");
    // A single box, the table's: the record is read before the question, so nobody is asked to
    // confirm a trainee who is gone.
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_NE(d.Boxes()[0].text.find("USERS : "), std::string::npos) << d.Boxes()[0].text;
    EXPECT_EQ(3, d.Boxes()[0].buttonSet);
    EXPECT_EQ(16, d.Boxes()[0].icon);
    EXPECT_EQ(0, StartMessages());
    EXPECT_TRUE(ListShows());
}
