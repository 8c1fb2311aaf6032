/*
 * Drives the dialogs, the toast and the waiting overlay on a real engine, one fixed step at a
 * time: it opens them, taps buttons or calls handlers, and reads back text, alpha and position.
 * Messages, toasts and the overlay are shown through static calls that work on an object created
 * earlier, so a test creates one first unless its absence is the point. In a dialog's fade or
 * slide, one step of 0.02 s moves a value 0.16 of the way to its target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "ui/base_dialog.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"
#include "ui/processing_dialog.h"
#include "tests/kit/static_state.h"

namespace {

// Frames of one fixed step each, so fixed-step and per-frame rules can be followed exactly.
constexpr double kStep = Engine::FixedDeltaTime;

class DialogTest : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    // The guard stands before the engine because members are destroyed in reverse order: the
    // engine is gone by the time the guard's destructor runs.
    kit::StaticStateGuard statics;
    Engine engine;
};

TEST_F(DialogTest, ConfirmationShowsYesAndNoAndAnswersOnce) {
    MsgDialog* d = MsgDialog::Create(engine.Canvas());
    ASSERT_EQ(MsgDialog::instance, d);
    EXPECT_FALSE(d->ActiveSelf());
    std::vector<bool> answers;
    MsgDialog::ShowMessage("Leave the table?", "Alert", true, [&](bool a) { answers.push_back(a); });
    EXPECT_TRUE(d->ActiveInHierarchy());
    EXPECT_TRUE(d->yes->ActiveSelf());
    EXPECT_TRUE(d->no->ActiveSelf());
    EXPECT_FALSE(d->ok->ActiveSelf());
    EXPECT_EQ(d->title->Text(), "Alert");
    EXPECT_EQ(d->content->Text(), "Leave the table?");
    Frames(1);
    ASSERT_TRUE(engine.Tap(d->no));
    EXPECT_FALSE(d->ActiveSelf());
    EXPECT_EQ(answers, std::vector<bool>{false});
    // A second tap cannot answer again: the dialog is gone and the callback spent.
    EXPECT_FALSE(engine.Tap(d->no));
    d->OnYes();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(DialogTest, SecondMessageReplacesTextButtonsAndCallback) {
    MsgDialog* d = MsgDialog::Create(engine.Canvas());
    int firstCalls = 0;
    std::vector<bool> second;
    MsgDialog::ShowMessage("Accept the draw?", "Message", true, [&](bool) { ++firstCalls; });
    // This message brings no callback, and the first one must not linger: its counter has to stay
    // at 0 through the tap further down.
    MsgDialog::ShowMessage("Connection lost", "", false);
    EXPECT_FALSE(d->yes->ActiveSelf());
    EXPECT_FALSE(d->no->ActiveSelf());
    EXPECT_TRUE(d->ok->ActiveSelf());
    EXPECT_EQ(d->content->Text(), "Connection lost");
    EXPECT_EQ(d->title->Text(), "");
    MsgDialog::ShowMessage("Resign?", "Alert", true, [&](bool a) { second.push_back(a); });
    ASSERT_TRUE(engine.Tap(d->yes));
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(DialogTest, OkClosesWithoutACallbackAndAnAnswerMayAskTheNextQuestion) {
    MsgDialog* d = MsgDialog::Create(engine.Canvas());
    MsgDialog::ShowMessage("Saved", "Message", false);
    ASSERT_TRUE(engine.Tap(d->ok));
    EXPECT_FALSE(d->ActiveSelf());

    bool followUpAnswered = false;
    MsgDialog::ShowMessage("Sign out?", "Alert", true, [&](bool) {
        // The callback opens a new question while the first answer is still being handled. That
        // works if the dialog hides and lets go of the old callback before calling it; hiding
        // afterwards would close the new question, and clearing afterwards would lose its
        // callback.
        MsgDialog::ShowMessage("Really?", "Alert", true, [&](bool) { followUpAnswered = true; });
    });
    d->OnYes();
    EXPECT_TRUE(d->ActiveSelf());
    EXPECT_EQ(d->content->Text(), "Really?");
    d->OnYes();
    EXPECT_TRUE(followUpAnswered);
    EXPECT_FALSE(d->ActiveSelf());
}

// Each step adds (0.8 - a) x t, with t = 8 x 0.02 = 0.16: alpha goes from 0 to 0.128, then to
// 0.128 + 0.672 x 0.16 = 0.2355. It nears 0.8 without passing it.
TEST_F(DialogTest, EffectPanelFadesInPerFixedStep) {
    MsgDialog* d = MsgDialog::Create(engine.Canvas());
    d->EffectPanel->SetColor(Color::Black().WithAlpha(0.5f));
    MsgDialog::ShowMessage("x", "", false);
    EXPECT_FLOAT_EQ(d->EffectPanel->GetColor().a, 0);
    Frames(1);
    const float t = 8 * static_cast<float>(kStep);
    EXPECT_NEAR(d->EffectPanel->GetColor().a, 0.8f * t, 1e-5);
    Frames(1);
    EXPECT_NEAR(d->EffectPanel->GetColor().a, 0.8f * t + (0.8f - 0.8f * t) * t, 1e-5);
    Frames(100);
    EXPECT_NEAR(d->EffectPanel->GetColor().a, 0.8f, 1e-4);
    // Reopening starts the fade again.
    d->Hide();
    MsgDialog::ShowMessage("y", "", false);
    EXPECT_FLOAT_EQ(d->EffectPanel->GetColor().a, 0);
}

TEST_F(DialogTest, MessagesWithoutADialogAreDropped) {
    ASSERT_EQ(MsgDialog::instance, nullptr);
    bool called = false;
    // The callback is dropped along with the text: the caller gets no answer, not even false.
    MsgDialog::ShowMessage("x", "", true, [&](bool) { called = true; });
    EXPECT_FALSE(called);
}

class SlideDialogTest : public DialogTest {
protected:
    void SetUp() override {
        dialog = engine.Canvas()->AddChild<BaseDialog>("Options");
        // Hidden first, so that Show is what opens it. The panel's starting place, 25 and 300,
        // differs from both ends of the slide, -500 and -6.
        dialog->SetActive(false);
        dialog->BlackPanel = dialog->AddChild<Image>("Black");
        dialog->BlackPanel->SetColor(Color::FromRgb(0x102030, 1));
        dialog->Dialog = dialog->AddChild<Image>("Panel");
        dialog->Dialog->SetAnchoredPosition({25, 300});
    }
    float Alpha() const { return dialog->BlackPanel->GetColor().a; }
    float Y() const { return dialog->Dialog->AnchoredPosition().y; }
    BaseDialog* dialog = nullptr;
};

// Alpha and y each cover 0.16 of the way left in a step, so the first one takes alpha to 0.6 x
// 0.16 = 0.096 and y to -500 + 494 x 0.16 = -420.96.
TEST_F(SlideDialogTest, OpensFromBelowAndClosesWhenFaded) {
    dialog->Show();
    EXPECT_FLOAT_EQ(Alpha(), 0);
    EXPECT_FLOAT_EQ(Y(), -500);
    EXPECT_FLOAT_EQ(dialog->Dialog->AnchoredPosition().x, 25);  // x is left alone
    EXPECT_EQ(dialog->BlackPanel->GetColor().WithAlpha(1), Color::FromRgb(0x102030, 1));
    Frames(1);
    const float t = 8 * static_cast<float>(kStep);
    EXPECT_NEAR(Alpha(), 0.6f * t, 1e-5);
    EXPECT_NEAR(Y(), -500 + (-6 + 500) * t, 1e-3);
    Frames(60);
    EXPECT_NEAR(Alpha(), 0.6f, 1e-3);
    EXPECT_NEAR(Y(), -6, 0.1);

    dialog->Hide();
    EXPECT_TRUE(dialog->IsClosing());
    int frames = 0;
    // Hide starts the close, and the node stays active until alpha is down to 0.001; the cap of
    // 1000 frames ends the loop if that does not happen.
    while (dialog->ActiveSelf() && frames < 1000) {
        Frames(1);
        ++frames;
    }
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_LE(Alpha(), 0.001f);
    // 0.6 x 0.84^n <= 0.001 first at n = 37.
    EXPECT_EQ(frames, 37);
}

TEST_F(SlideDialogTest, ReopeningWhileClosingRestartsFromOffScreen) {
    dialog->Show();
    Frames(30);
    dialog->Hide();
    Frames(3);
    ASSERT_TRUE(dialog->ActiveSelf());
    // The panel is still well above -500 here, so the -500 after Show is a real jump back.
    ASSERT_GT(Y(), -400);
    dialog->Show();
    EXPECT_FALSE(dialog->IsClosing());
    EXPECT_FLOAT_EQ(Y(), -500);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    Frames(1);
    EXPECT_NEAR(Y(), -500 + 494 * 8 * static_cast<float>(kStep), 1e-3);
    // A close takes 37 frames from full alpha, so a leftover one would have ended within these
    // 100.
    Frames(100);
    EXPECT_TRUE(dialog->ActiveSelf());
    EXPECT_NEAR(Y(), -6, 0.1);
}

class ToastTest : public DialogTest {
protected:
    void SetUp() override { toast = MsgText::Create(engine.Canvas()); }
    float Alpha() const { return toast->text->GetColor().a; }
    MsgText* toast = nullptr;
};

// Translations carry more than ASCII spaces at their edges: no-break and ideographic spaces,
// line separators. Only white space goes; other characters at the edges stay.
TEST_F(ToastTest, TrimsEveryKindOfSurroundingWhiteSpace) {
    // The texts are UTF-8 bytes. In the second row the literal is split because a hex escape takes
    // in each hex digit that follows, and the C of Check is one.
    struct Case {
        const char* msg;
        const char* shown;
    } cases[] = {
        {"  Check \r\n", "Check"},
        {"\xC2\xA0" "Check\xC2\xA0", "Check"},                   // no-break space
        {"\xE3\x80\x80\xE5\xB0\x86\xE5\x86\x9B\xE3\x80\x80", "\xE5\xB0\x86\xE5\x86\x9B"},  // ideographic space
        {"\xE2\x80\xA8Your turn\xE2\x80\xA9", "Your turn"},      // line and paragraph separators
        {"\xE2\x80\x83\xE2\x80\xAF\xE2\x81\x9F\xE1\x9A\x80x\xC2\x85", "x"},
        {" Your \xC2\xA0 turn ", "Your \xC2\xA0 turn"},          // inner spaces stay
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // a zero-width space is not white space
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xE3\x80\x80 \xC2\xA0\n", ""},
        {"\xE3\x80", "\xE3\x80"},                                // a cut-off sequence is left as it is
    };
    for (const Case& c : cases) {
        MsgText::ShowFlashMessage(c.msg, 1.0f);
        EXPECT_EQ(toast->text->Text(), c.shown) << c.msg;
    }
}

// The hold of 1 s is 50 frames. The count starts after 49, so it takes in the last frame of the
// hold as well as the 25 or so of the fade, each lowering alpha by about 0.04.
TEST_F(ToastTest, ShowsTrimmedHoldsThenFadesOverAbout25Frames) {
    MsgText::ShowFlashMessage("  \n Check\t\r\n ", 1.0f);
    EXPECT_TRUE(toast->ActiveInHierarchy());
    EXPECT_EQ(toast->text->Text(), "Check");
    EXPECT_FLOAT_EQ(Alpha(), 1);
    Frames(49);  // 0.98 s
    EXPECT_FLOAT_EQ(Alpha(), 1);
    int fadeFrames = 0;
    while (Alpha() > 0 && fadeFrames < 100) {
        Frames(1);
        ++fadeFrames;
    }
    EXPECT_GE(fadeFrames, 25);
    EXPECT_LE(fadeFrames, 27);
    EXPECT_TRUE(toast->ActiveSelf());  // stays active, transparent
}

TEST_F(ToastTest, ANewToastWhileFadingRestartsWithItsOwnWait) {
    MsgText::ShowFlashMessage("Your turn", 0.5f);
    // 25 frames use up the wait of 0.5 s, and 10 more lower alpha.
    Frames(25 + 10);  // well into the fade
    ASSERT_LT(Alpha(), 1);
    ASSERT_GT(Alpha(), 0);
    MsgText::ShowFlashMessage("Check", 1.0f);
    EXPECT_EQ(toast->text->Text(), "Check");
    EXPECT_FLOAT_EQ(Alpha(), 1);
    Frames(49);
    EXPECT_FLOAT_EQ(Alpha(), 1);  // the old fade is gone, the new wait holds
    Frames(40);
    EXPECT_LE(Alpha(), 0);
}

TEST_F(ToastTest, AToastOnAHiddenScreenNeverStaysUp) {
    Node* screen = engine.Canvas()->AddChild<Node>("GameUI");
    toast->SetParent(screen);
    MsgText::ShowFlashMessage("Draw", 1.0f);
    // 50 frames of wait and 5 of fade leave the text partly visible.
    Frames(55);
    ASSERT_GT(Alpha(), 0);
    screen->SetActive(false);  // the game screen closes mid-fade
    screen->SetActive(true);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    screen->SetActive(false);
    // No frame runs before the next check, so alpha must already be 0 when the screen returns: a
    // toast shown under a hidden parent is given up, not held for later.
    MsgText::ShowFlashMessage("Win", 1.0f);  // shown while the screen is hidden
    screen->SetActive(true);
    EXPECT_FLOAT_EQ(Alpha(), 0);
}

// Show does not count its calls: one Hide undoes both, and a further Hide changes nothing.
TEST_F(DialogTest, OneHideAfterTwoShowsHidesTheOverlay) {
    Node* overlay = LoadingPanel::Create(engine.Canvas());
    EXPECT_FALSE(LoadingPanel::IsShowing());
    LoadingPanel::Show();
    LoadingPanel::Show();
    EXPECT_TRUE(LoadingPanel::IsShowing());
    EXPECT_TRUE(overlay->ActiveSelf());
    Frames(3);
    LoadingPanel::Hide();
    EXPECT_FALSE(LoadingPanel::IsShowing());
    LoadingPanel::Hide();
    EXPECT_FALSE(LoadingPanel::IsShowing());
    LoadingPanel::Panel = nullptr;
    LoadingPanel::Show();  // nothing to show: no effect, no crash
    EXPECT_FALSE(LoadingPanel::IsShowing());
}

// Once its node is destroyed, the overlay must neither be touched through the old pointer nor
// looked up again by name: the new node called LoadingPanel stays unused.
TEST_F(DialogTest, TheOverlayGoneWithItsSceneIgnoresLateQueries) {
    LoadingPanel::Create(engine.Canvas())->Destroy();
    // A query answered after the scene went still shows and hides the overlay.
    LoadingPanel::Show();
    LoadingPanel::Hide();
    EXPECT_FALSE(LoadingPanel::IsShowing());
    engine.Canvas()->AddChild<Image>("LoadingPanel");  // a new scene's node is not the old overlay
    LoadingPanel::Show();
    EXPECT_FALSE(LoadingPanel::IsShowing());
}

TEST_F(DialogTest, ProcessingDialogCarriesItsLine) {
    ProcessingDialog* p = ProcessingDialog::Create(engine.Canvas());
    ASSERT_EQ(ProcessingDialog::instance, p);
    p->Show("Signing in with Apple");
    EXPECT_TRUE(p->ActiveInHierarchy());
    EXPECT_EQ(p->Msg->Text(), "Signing in with Apple");
    p->Hide();
    EXPECT_FALSE(p->ActiveSelf());
}

// A later sibling has the higher index and is drawn on top, so showing the dialog has to move it
// past Menu, which was added after it.
TEST_F(DialogTest, DialogsOpenAboveTheirSiblings) {
    MsgDialog* d = MsgDialog::Create(engine.Canvas());
    Node* later = engine.Canvas()->AddChild<Node>("Menu");
    ASSERT_GT(later->SiblingIndex(), d->SiblingIndex());
    MsgDialog::ShowMessage("x", "", false);
    EXPECT_GT(d->SiblingIndex(), later->SiblingIndex());
}

}  // namespace
