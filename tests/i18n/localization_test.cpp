/*
 * Checks that Localization components write translated text to labels and input fields and follow
 * each language switch. Once a frame has run, a component is in the manager's list, or in
 * Localization::Waiting when there is no manager, and a new manager takes the waiting ones over.
 * OnLanguageChanged then refreshes the list in order. The tests therefore build nodes, run a
 * frame, switch and read the text. The engine is declared before the manager, so at the end of a
 * test the manager goes first, while the nodes still exist.
 */
#include <gtest/gtest.h>

#include "i18n/language_manager.h"
#include "i18n/localization.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "lang_fixture.h"
#include "platform/services.h"

namespace {

class LocalizationTest : public LangFixture {
protected:
    void SetUp() override {
        LangFixture::SetUp();
        assets.files["lang/vi"] =
            "Message,Thông báo\n"
            "Close,Đóng\n"
            "Match history of <color=yellow>{0}</color>,Lịch sử đấu của <color=yellow>{0}</color>\n"
            "Line one\\nLine two,Dòng một\\nDòng hai\n";
        assets.files["lang/ja"] = "Message,メッセージ\nClose,閉じる\n";
    }

    // Sets the text before adding the component, because with an empty key the label's own text
    // becomes the key and has to be there to be taken.
    Label* AddLabel(Node* parent, const std::string& name, const std::string& text, const std::string& key = "",
                    bool replaceBreakLine = false) {
        Label* label = parent->AddChild<Label>(name);
        label->SetText(text);
        label->AddComponent<Localization>(key, replaceBreakLine);
        return label;
    }

};

}  // namespace

TEST_F(LocalizationTest, LabelsFollowEveryLanguageSwitch) {
    Engine engine;
    LanguageManager manager;
    Node* screen = engine.Canvas()->AddChild("Screen");

    Label* title = AddLabel(screen, "Title", "  Message\n");
    // An explicit key wins over the label's text, so "design text" is replaced. The argument Mai
    // is part of the key, so each switch fills it into the new pattern again.
    Label* history = AddLabel(screen, "History", "design text", "Match history of <color=yellow>{0}</color>|Mai");
    // This label and the next share a key and differ only in the flag: true gives real line
    // breaks, false leaves backslash-n in the text.
    Label* twoLines = AddLabel(screen, "TwoLines", "", "Line one\nLine two", true);
    Label* escaped = AddLabel(screen, "Escaped", "", "Line one\nLine two", false);
    Label* close = AddLabel(screen, "Close", "Close");
    engine.Frame(0.016);

    // English: the keys themselves, the label's own text trimmed when it had no key.
    EXPECT_EQ(title->Text(), "Message");
    // The trimmed text is kept as the key, so later switches look up Message and not whatever the
    // label shows by then.
    EXPECT_EQ(title->GetComponent<Localization>()->Key, "Message");
    EXPECT_EQ(history->Text(), "Match history of <color=yellow>Mai</color>");
    EXPECT_EQ(twoLines->Text(), "Line one\nLine two");
    EXPECT_EQ(escaped->Text(), "Line one\\nLine two");
    // Asserted, not just expected, because the indexes 0 and 4 below would be out of range on a
    // shorter list.
    ASSERT_EQ(manager.LocalList().size(), 5u);
    EXPECT_EQ(manager.LocalList()[0], title->GetComponent<Localization>());
    EXPECT_EQ(manager.LocalList()[4], close->GetComponent<Localization>());

    // A hidden label stays registered and is refreshed too.
    close->SetActive(false);
    manager.OnLanguageChanged("vi");
    EXPECT_EQ(title->Text(), "Thông báo");
    EXPECT_EQ(history->Text(), "Lịch sử đấu của <color=yellow>Mai</color>");
    EXPECT_EQ(twoLines->Text(), "Dòng một\nDòng hai");
    EXPECT_EQ(escaped->Text(), "Dòng một\\nDòng hai");
    EXPECT_EQ(close->Text(), "Đóng");

    manager.OnLanguageChanged("ja");
    EXPECT_EQ(title->Text(), "メッセージ");
    EXPECT_EQ(history->Text(), "Match history of <color=yellow>Mai</color>");  // no entry in this table
    EXPECT_EQ(close->Text(), "閉じる");

    // Showing it again does not re-register it or take its translated text as a key.
    close->SetActive(true);
    engine.Frame(0.016);
    EXPECT_EQ(manager.LocalList().size(), 5u);
    // Had the label taken its shown text as a key, 閉じる would stay here, as English has no entry
    // for it.
    manager.OnLanguageChanged("en");
    EXPECT_EQ(close->Text(), "Close");
    EXPECT_EQ(title->Text(), "Message");
}

TEST_F(LocalizationTest, LaterLabelsUseTheCurrentTableAndDestroyedOnesLeave) {
    Engine engine;
    prefs.SetString("lang", "vi");
    LanguageManager manager;
    Node* screen = engine.Canvas()->AddChild("Screen");
    Label* first = AddLabel(screen, "First", "Message");
    engine.Frame(0.016);
    EXPECT_EQ(first->Text(), "Thông báo");

    Label* later = AddLabel(screen, "Later", "Close");
    engine.Frame(0.016);
    EXPECT_EQ(later->Text(), "Đóng");
    ASSERT_EQ(manager.LocalList().size(), 2u);

    // After Destroy and one frame the component has left the list, so the next switch no longer
    // reaches it. The pointer first is not used again.
    first->Destroy();
    engine.Frame(0.016);
    ASSERT_EQ(manager.LocalList().size(), 1u);
    EXPECT_EQ(manager.LocalList()[0], later->GetComponent<Localization>());
    manager.OnLanguageChanged("ja");
    EXPECT_EQ(later->Text(), "閉じる");

    // A node that is not a label is registered but left alone.
    Node* plain = screen->AddChild("Plain");
    auto* onPlain = plain->AddComponent<Localization>("Message");
    engine.Frame(0.016);
    // With no text to write to, Text() is null, and the switch below has to pass over this
    // component.
    EXPECT_EQ(onPlain->Text(), nullptr);
    manager.OnLanguageChanged("vi");
    EXPECT_EQ(manager.LocalList().size(), 2u);

    // Registration has no duplicates.
    manager.AddLocalization(onPlain);
    EXPECT_EQ(manager.LocalList().size(), 2u);
}

TEST_F(LocalizationTest, InstantiatedScreensGetLabelsOfTheirOwn) {
    Engine engine;
    prefs.SetString("lang", "vi");
    LanguageManager manager;
    Node* prototype = engine.Canvas()->AddChild("Row");
    AddLabel(prototype, "Name", "Message");
    engine.Frame(0.016);

    // The copy is made while the label already shows Thông báo. It must carry the key Message:
    // that shown text, taken as a key, would find nothing in the Japanese table.
    Node* copy = prototype->Instantiate(engine.Canvas());
    ASSERT_NE(copy, nullptr);
    engine.Frame(0.016);
    auto* copied = copy->Find<Label>("Name");
    ASSERT_NE(copied, nullptr);
    // One entry for the prototype and one for the copy, so both are refreshed by the switch.
    EXPECT_EQ(manager.LocalList().size(), 2u);
    manager.OnLanguageChanged("ja");
    EXPECT_EQ(copied->Text(), "メッセージ");
    EXPECT_EQ(prototype->Find<Label>("Name")->Text(), "メッセージ");
}

TEST_F(LocalizationTest, LabelsRefreshInRegistrationOrder) {
    Engine engine;
    LanguageManager manager;
    // Two components on one label: the text shows whichever was refreshed last.
    Label* label = engine.Canvas()->AddChild<Label>("Both");
    auto* first = label->AddComponent<Localization>("Message");
    auto* second = label->AddComponent<Localization>("Close");
    engine.Frame(0.016);
    ASSERT_EQ(manager.LocalList(), (std::vector<Localization*>{first, second}));

    // The first component writes Thông báo, then the second writes Đóng over it.
    manager.OnLanguageChanged("vi");
    EXPECT_EQ(label->Text(), "Đóng");

    // Registered again, the first one now comes last.
    manager.RemoveLocalization(first);
    manager.AddLocalization(first);
    ASSERT_EQ(manager.LocalList(), (std::vector<Localization*>{second, first}));
    // Now the second component writes 閉じる and the first writes メッセージ over it.
    manager.OnLanguageChanged("ja");
    EXPECT_EQ(label->Text(), "メッセージ");
}

TEST_F(LocalizationTest, LabelsShownBeforeTheManagerFollowItOnceItExists) {
    Engine engine;
    prefs.SetString("lang", "vi");
    Node* screen = engine.Canvas()->AddChild("Screen");
    Label* early = AddLabel(screen, "Early", "Message");
    Label* hidden = AddLabel(screen, "Hidden", "Close");
    InputField* field = screen->AddChild<InputField>("Field");
    field->SetPlaceholder("Message");
    // With no key given, the component takes the placeholder, Message, as its key and writes the
    // translation back there.
    field->AddComponent<Localization>();
    engine.Frame(0.016);
    // Hidden only after it has joined the waiting list, to show that an inactive label keeps its
    // place there and is still translated.
    hidden->SetActive(false);
    // No manager yet: the English key shows and the labels wait.
    EXPECT_EQ(early->Text(), "Message");
    EXPECT_EQ(Localization::Waiting().size(), 3u);

    {
        // Created after the screen: it takes the waiting labels on, in order, in its language.
        LanguageManager manager;
        // No frame runs between the creation of the manager and these checks, so its constructor
        // itself must take the labels over and translate them.
        EXPECT_TRUE(Localization::Waiting().empty());
        ASSERT_EQ(manager.LocalList().size(), 3u);
        EXPECT_EQ(manager.LocalList()[0], early->GetComponent<Localization>());
        EXPECT_EQ(early->Text(), "Thông báo");
        EXPECT_EQ(hidden->Text(), "Đóng");
        EXPECT_EQ(field->Placeholder(), "Thông báo");

        manager.OnLanguageChanged("ja");
        EXPECT_EQ(early->Text(), "メッセージ");
        EXPECT_EQ(hidden->Text(), "閉じる");
        EXPECT_EQ(field->Placeholder(), "メッセージ");
    }

    // A manager that goes away hands its labels to the next one.
    EXPECT_EQ(Localization::Waiting().size(), 3u);
    // A component destroyed while it waits must leave the list, from three to two here, or the
    // next manager would receive a pointer to a destroyed object.
    hidden->Destroy();
    engine.Frame(0.016);
    EXPECT_EQ(Localization::Waiting().size(), 2u);
    LanguageManager next;  // reads "ja", stored by the switch
    EXPECT_EQ(next.LocalList().size(), 2u);
    next.OnLanguageChanged("vi");
    EXPECT_EQ(early->Text(), "Thông báo");
    EXPECT_EQ(field->Placeholder(), "Thông báo");
}
