// The application's loop: timers on the virtual clock, modal loops, closing, messages.
#include <gtest/gtest.h>

#include "platform/forms/Backend.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

// The form is owned by Application and starts hidden. Its name is the first half of the paths
// given to the driver, such as "Main.Other".
TForm *MakeForm(const char *name) {
    TForm *f = NewForm<TForm>(Application);
    f->Name = name;
    return f;
}

// The name doubles as the caption and as the second half of a driver path. A click on a button
// with a result other than mrNone ends the modal loop of its form, unless a handler or the close
// query prevents it.
TButton *MakeButton(TForm *form, const char *name, int result, int left = 10) {
    auto *b = new TButton(form);
    b->Name = name;
    b->SetParent(form);
    b->SetBounds(left, 10, 75, 25);
    b->SetCaption(name);
    b->ModalResult = result;
    return b;
}

} // namespace

TEST(Timers, FireInOrderAtTheirOwnTimesWithoutBacklog) {
    Driver d;
    TForm *form = MakeForm("Main");
    std::vector<std::string> fired;
    auto *fast = new TTimer(form);
    fast->SetInterval(30);
    fast->OnTimer = [&](TObject *) { fired.push_back("fast@" + std::to_string(d.Clock().Milliseconds())); };
    auto *slow = new TTimer(form);
    slow->SetInterval(50);
    slow->OnTimer = [&](TObject *) { fired.push_back("slow@" + std::to_string(d.Clock().Milliseconds())); };
    // Due times are counted from here, so the test does not depend on where the virtual clock
    // starts.
    uint64_t t0 = d.Clock().Milliseconds();
    d.Advance(100);
    auto at = [&](const char *name, uint64_t ms) { return std::string(name) + "@" + std::to_string(t0 + ms); };
    // The two timers interleave by due time, not by creation. The step ends at 100, which still
    // includes the slow tick due exactly then, while the next fast one would come at 120.
    std::vector<std::string> expected{at("fast", 30), at("slow", 50), at("fast", 60), at("fast", 90), at("slow", 100)};
    EXPECT_EQ(expected, fired);

    // A handler that holds the thread for three periods: one late tick follows, not three.
    fired.clear();
    slow->SetEnabled(false);
    fast->OnTimer = [&](TObject *) {
        fired.push_back("fast");
        // The fast timer last fired at 90, so this tick comes at 120 and sleeps until 220, past
        // the ticks due at 150, 180 and 210. Only the first call sleeps, so the late tick returns
        // at once.
        if (fired.size() == 1)
            d.Clock().Sleep(100);
    };
    d.Advance(35);
    EXPECT_EQ(2u, fired.size());
    d.Pump();
    EXPECT_EQ(2u, fired.size());

    // A new interval restarts the count; a disabled timer stays quiet.
    fired.clear();
    fast->OnTimer = [&](TObject *) { fired.push_back("fast"); };
    d.Advance(20);
    // If the 20 ms already waited still counted, the tick would come 20 ms from now instead of the
    // full 40.
    fast->SetInterval(40);
    d.Advance(39);
    EXPECT_TRUE(fired.empty());
    d.Advance(1);
    EXPECT_EQ(1u, fired.size());
    fast->SetEnabled(false);
    d.Advance(500);
    EXPECT_EQ(1u, fired.size());
}

TEST(ModalLoops, NestAndEachReturnsItsOwnResult) {
    Driver d;
    TForm *outer = MakeForm("Outer");
    MakeButton(outer, "Yes", mrYes);
    TForm *inner = MakeForm("Inner");
    MakeButton(inner, "No", mrNo);
    auto *timer = new TTimer(outer);
    timer->SetInterval(100);
    int innerResult = -1;
    timer->OnTimer = [&](TObject *) {
        // Disabled first, because the inner modal loop runs timers too: another tick would call
        // ShowModal on a form already visible, which throws.
        timer->SetEnabled(false);
        innerResult = inner->ShowModal();
    };
    // The outer box lets time pass (its timer opens the inner box), then answers Yes.
    d.Answer([&](TCustomForm &) { d.Advance(150); });
    // Answers are taken in the order queued, by whichever box is asking. The outer box uses up the
    // function above, the inner box opened during it takes mrNo, and the outer box then asks again
    // and gets mrYes.
    d.Answer(mrNo);
    d.Answer(mrYes);
    EXPECT_EQ(mrYes, outer->ShowModal());
    EXPECT_EQ(mrNo, innerResult);
    EXPECT_FALSE(outer->Visible());
    EXPECT_FALSE(inner->Visible());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
    // Modal results are logged as the boxes end, so the inner one comes first.
    std::vector<std::pair<std::string, int>> modals{{"Inner", mrNo}, {"Outer", mrYes}};
    EXPECT_EQ(modals, d.Modals());
    // A visible form cannot be shown modally.
    outer->Show();
    EXPECT_THROW(outer->ShowModal(), EInvalidOperation);
}

TEST(ModalLoops, InputGoesOnlyToTheModalForm) {
    Driver d;
    TForm *main = MakeForm("Main");
    int mainClicks = 0;
    MakeButton(main, "Other", mrNone)->OnClick = [&](TObject *) { ++mainClicks; };
    main->Show();
    TForm *box = MakeForm("Box");
    MakeButton(box, "OK", mrOk);
    d.Answer([&](TCustomForm &) {
        // The click is swallowed without an exception, and the box stays open for the next one.
        d.Click("Main.Other");
        EXPECT_EQ(0, mainClicks);
        d.Click("Box.OK");
    });
    EXPECT_EQ(mrOk, box->ShowModal());
    // The same click counts once the box has ended, so the main form takes input again.
    d.Click("Main.Other");
    EXPECT_EQ(1, mainClicks);
}

TEST(ModalLoops, ButtonResultComesBeforeItsClickHandlerAndCloseCanRefuse) {
    Driver d;
    TForm *box = MakeForm("Box");
    TButton *ok = MakeButton(box, "OK", mrOk);
    int tries = 0;
    // The handler may take the result back: the box stays open.
    ok->OnClick = [&](TObject *) {
        EXPECT_EQ(mrOk, box->ModalResult);
        // With mrNone back in place the loop has no reason to close, so the close query is not
        // even asked.
        if (++tries == 1)
            box->ModalResult = mrNone;
    };
    std::vector<std::string> events;
    bool allowClose = false;
    box->OnCloseQuery = [&](TObject *, bool &canClose) {
        events.push_back("query");
        canClose = allowClose;
    };
    box->OnClose = [&](TObject *, TCloseAction &) { events.push_back("close"); };
    d.Answer(mrOk);                                        // taken back by the handler
    d.Answer(mrOk);                                        // refused by the close query
    // A function is needed here because permission must change after the second refusal but before
    // the third click.
    d.Answer([&](TCustomForm &) { allowClose = true; d.Click("Box.OK"); });
    EXPECT_EQ(mrOk, box->ShowModal());
    EXPECT_EQ(3, tries);
    // Three clicks give two queries: the first click was undone before the query, the second was
    // refused there, and the third passed and closed the box.
    EXPECT_EQ((std::vector<std::string>{"query", "query", "close"}), events);
}

TEST(ModalLoops, UnansweredBoxesAreReportedAndTerminateEndsThem) {
    Driver d;
    // Without an answer the driver presses Enter, as a user would, and reports it.
    TForm *box = MakeForm("Box");
    TButton *ok = MakeButton(box, "OK", mrOk, 100);
    ok->SetDefault(true);
    EXPECT_EQ(mrOk, box->ShowModal());
    ASSERT_EQ(1u, d.Problems().size());
    // Where Enter does nothing the box is closed.
    TForm *bare = MakeForm("Bare");
    EXPECT_EQ(mrCancel, bare->ShowModal());
    // Problems accumulate over the driver's life: one from the Enter press, one from this box.
    EXPECT_EQ(2u, d.Problems().size());
    d.Answer([&](TCustomForm &) { Application->Terminate(); });
    // No button was pressed, so a box ended by Terminate returns mrCancel.
    EXPECT_EQ(mrCancel, box->ShowModal());
    EXPECT_TRUE(Application->Terminated());
}

TEST(Closing, MainFormEndsTheRunAndOthersHide) {
    std::vector<std::string> events; // outlives the driver, which frees the forms
    Driver d;
    TForm *main = nullptr;
    // CreateForm makes this the main form, whose closing ends Run; the form from MakeForm does not
    // get that role.
    Application->CreateForm(main);
    main->Name = "Main";
    TForm *other = MakeForm("Other");
    other->Show();
    other->OnClose = [&](TObject *, TCloseAction &action) {
        events.push_back("other");
        action = caHide;
    };
    // Runs inside Run, which shows the main form, so both closings happen while the loop is
    // active.
    main->OnShow = [&](TObject *) {
        other->Close();
        EXPECT_FALSE(other->Visible());
        main->Close();
    };
    main->OnDestroy = [&](TObject *) { events.push_back("destroy"); };
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // No "destroy" yet: closing the main form ends the run but does not free the form.
    EXPECT_EQ((std::vector<std::string>{"other"}), events);
    // caNone keeps a form open; caFree frees it from the loop.
    other->Show();
    other->OnClose = [](TObject *, TCloseAction &action) { action = caNone; };
    other->Close();
    EXPECT_TRUE(other->Visible());
    bool freed = false;
    other->OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    other->OnDestroy = [&](TObject *) { freed = true; };
    other->Close();
    // Freeing waits for the loop, so the form is still valid when Close returns. After the pump
    // the pointer dangles, hence the lookup by name.
    EXPECT_FALSE(freed);
    d.Pump();
    EXPECT_TRUE(freed);
    EXPECT_EQ(nullptr, Screen->FindForm("Other"));
}

TEST(Closing, ShutdownFreesEveryFormWithItsDestroyHandler) {
    // No Driver here: the test installs the backend itself so that it can watch the shutdown
    // remove it.
    platform::SetBackend(platform::MakeHeadlessBackend());
    std::vector<std::string> destroyed;
    for (const char *name : {"Main", "Other"}) {
        TForm *f = NewForm<TForm>(Application);
        f->Name = name;
        f->OnDestroy = [&destroyed, name](TObject *) { destroyed.push_back(name); };
    }
    platform::ShutdownApplication();
    EXPECT_EQ(2u, destroyed.size());
    EXPECT_EQ(nullptr, Application);
    EXPECT_FALSE(platform::HasBackend());
    // Puts a new Application in the global, which the shutdown left null.
    platform::ResetApplication();
    EXPECT_NE(nullptr, Application);
}

TEST(Messages, SentAtOncePostedFromTheLoopBroadcastToAllForms) {
    Driver d;
    // Records messages from WM_USER up and answers them with 42; the rest go on to TForm, which
    // needs them to work as a form.
    struct TTarget : public TForm {
        using TForm::TForm;
        std::vector<uint32_t> got;
        void Dispatch(TMessage &m) override {
            if (m.Msg >= WM_USER) {
                got.push_back(m.Msg);
                m.Result = 42;
                return;
            }
            TForm::Dispatch(m);
        }
    };
    auto *t = NewForm<TTarget>(Application);
    t->Name = "Target";
    EXPECT_EQ(42, SendMessage(t->Handle(), WM_USER + 2));
    EXPECT_EQ(1u, t->got.size());
    EXPECT_TRUE(PostMessage(t->Handle(), WM_USER + 1));
    // Posting only queues the message, so the count stays at one until the pump.
    EXPECT_EQ(1u, t->got.size());
    d.Pump();
    EXPECT_EQ((std::vector<uint32_t>{WM_USER + 2, WM_USER + 1}), t->got);
    SendMessage(HWND_BROADCAST, WM_USER + 5);
    EXPECT_EQ(WM_USER + 5, t->got.back());
    // Saved before Free, since the form cannot be asked for its handle afterwards.
    HWND gone = t->Handle();
    t->Free();
    EXPECT_FALSE(IsWindow(gone));
    // Zero instead of 42 shows that no Dispatch answered.
    EXPECT_EQ(0, SendMessage(gone, WM_USER));
    EXPECT_FALSE(PostMessage(gone, WM_USER));
    // Stops the test before indexing a log that is too short. Entries follow the order of the
    // calls: sent, posted, then the broadcast.
    ASSERT_GE(d.Messages().size(), 3u);
    EXPECT_EQ("Target", d.Messages()[0].target);
    EXPECT_TRUE(d.Messages()[1].posted);
}
