// The options and information dialogs: references, choices shown and applied at once, the
// language switched live, what is saved when, the rules' pages, the rate prompt's count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/setting_data.h"
#include "i18n/language_manager.h"
#include "net/base64.h"
#include "platform/engine/widgets.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/scene_kit.h"
#include "ui/about_dialog.h"
#include "ui/game_version.h"
#include "ui/info_links.h"
#include "ui/option_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"
#include "ui/text_page.h"
#include "ui/ui_kit.h"

namespace {

struct LookProbe : IGameLook {
    std::vector<std::string> calls;
    void OnPieceStyleChanged(int32_t i) override { calls.push_back("piece " + std::to_string(i)); }
    void OnBoardSkinChanged(int32_t i) override { calls.push_back("skin " + std::to_string(i)); }
    void OnMoveNotationChanged(int32_t i) override { calls.push_back("notation " + std::to_string(i)); }
    void OnBoardCoordinatesChanged(int32_t i) override { calls.push_back("coordinates " + std::to_string(i)); }
};

std::vector<LookSample> Samples(const std::string& prefix, bool glyph) {
    std::vector<LookSample> out;
    for (int i = 0; i < 3; ++i)
        out.push_back({prefix + std::to_string(i), Color::White(), Color::Black(), Color::Black(), glyph ? "帥" : ""});
    return out;
}

class InfoDialogs : public kit::SceneTest {
protected:
    void SetUp() override {
        Platform::Install(&prefs);
        Platform::Install(&assets);
        Platform::Install(&opener);
        for (const std::string& code : SettingData::Lang) {
            assets.files["rules/xiangqi/" + code + ".txt"] = "# Xiangqi " + code + "\n\nThe board of " + code + ".";
            assets.files["rules/dark/" + code + ".txt"] = "# Dark " + code + "\n\nHidden pieces of " + code + ".";
            assets.files["terms/" + code + ".txt"] = "# Terms " + code;
        }
        assets.files["lang/vi"] = "Options,Tùy chọn\nClose,Đóng\nRules,Luật chơi\n";
        assets.files["lang/ja"] = "Options,設定\n";
    }
    // As a phone builds it (with the vibration switch), or as the desktop does.
    OptionDialog* BuildOptions(bool vibrationOffered = true) {
        language = std::make_unique<LanguageManager>();
        OptionDialog* d =
            OptionDialog::Create(engine().Canvas(), Samples("Piece", true), Samples("Skin", false), vibrationOffered);
        OptionDialog::Look = &look;
        RuleDialog::Create(engine().Canvas());
        return d;
    }
    void Open(OptionDialog* d) {
        d->Show();
        RunSeconds(1);
    }

    FakePreferences prefs;
    FakeAssets assets;
    FakeUrlOpener opener;
    LookProbe look;
    std::unique_ptr<LanguageManager> language;
};

TEST_F(InfoDialogs, EveryReferenceIsBound) {
    OptionDialog* options = BuildOptions();
    EXPECT_EQ(OptionDialog::Refs().Bind(*options, options), std::vector<std::string>{});
    EXPECT_EQ(options->BindLists(), std::vector<std::string>{});
    EXPECT_EQ(options->PieceSkin.size(), 3u);
    EXPECT_EQ(options->Lanugage.size(), SettingData::Lang.size());
    RuleDialog* rules = RuleDialog::instance;
    EXPECT_EQ(RuleDialog::Refs().Bind(*rules, rules), std::vector<std::string>{});
    EXPECT_EQ(rules->BindPages(), std::vector<std::string>{});
    TermDialog* terms = TermDialog::Create(engine().Canvas());
    EXPECT_EQ(TermDialog::Refs().Bind(*terms, terms), std::vector<std::string>{});
    EXPECT_EQ(terms->BindPages(), std::vector<std::string>{});
    AboutDialog* about = AboutDialog::Create(engine().Canvas(), InfoLinks{});
    EXPECT_EQ(AboutDialog::Refs().Bind(*about, about), std::vector<std::string>{});
    RateDialog* rate = RateDialog::Create(engine().Canvas());
    EXPECT_EQ(RateDialog::Refs().Bind(*rate, rate), std::vector<std::string>{});
}

TEST_F(InfoDialogs, OpeningShowsTheStoredChoices) {
    OptionDialog* d = BuildOptions();
    SettingData::PieceStyle = 1;
    SettingData::BoardSkin = 2;
    SettingData::MoveNotation = 2;
    SettingData::BoardCoordinates = 1;
    SettingData::Language = 3;
    SettingData::Music = false;
    SettingData::Vibrate = false;
    Open(d);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d->PieceSkin[i]->IsOn(), i == 1) << i;
        EXPECT_EQ(d->BoardSkin[i]->IsOn(), i == 2) << i;
        EXPECT_EQ(d->Notation[i]->IsOn(), i == 2) << i;
        EXPECT_EQ(d->Coordinates[i]->IsOn(), i == 1) << i;
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->Lanugage[i]->IsOn(), i == 3) << i;
    EXPECT_FALSE(d->Music->IsOn());
    EXPECT_TRUE(d->Sound->IsOn());
    EXPECT_FALSE(d->Vibrate->IsOn());
    // Restoring the choices is silent: nothing was applied to the board.
    EXPECT_TRUE(look.calls.empty());
}

// A desktop cannot vibrate: no switch for it; music and sound share the row.
TEST_F(InfoDialogs, TheDesktopOffersNoVibrationSwitch) {
    OptionDialog* d = BuildOptions(false);
    Open(d);
    EXPECT_FALSE(d->Vibrate->ActiveInHierarchy());
    EXPECT_FALSE(Tap("Canvas/OptionDialog/Dialog/Vibrate"));
    ASSERT_TRUE(d->Music->ActiveInHierarchy() && d->Sound->ActiveInHierarchy());
    // Two halves of the row: sound starts at the middle (with three columns, at a third).
    const Rect row = d->Find<Node>("Dialog")->LayoutRect();
    const float music = d->Music->LayoutRect().x, sound = d->Sound->LayoutRect().x;
    EXPECT_NEAR(sound, row.Center().x, 10);
    EXPECT_LT(music, row.x + row.width / 4);
}

TEST_F(InfoDialogs, EveryChoiceTakesEffectAtOnceAndIsSavedOnClose) {
    OptionDialog* d = BuildOptions();
    Open(d);
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/PieceSkin/2"));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/BoardSkin/1"));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Notation/1"));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Coordinates/2"));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Sound"));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Vibrate"));
    EXPECT_EQ(look.calls, (std::vector<std::string>{"piece 2", "skin 1", "notation 1", "coordinates 2"}));
    EXPECT_EQ(SettingData::PieceStyle, 2);
    EXPECT_EQ(SettingData::BoardSkin, 1);
    EXPECT_EQ(SettingData::MoveNotation, 1);
    EXPECT_EQ(SettingData::BoardCoordinates, 2);
    EXPECT_FALSE(SettingData::Sound);
    EXPECT_FALSE(SettingData::Vibrate);
    // Nothing is written until the dialog is closed with its button.
    EXPECT_FALSE(prefs.HasKey(SettingData::PrefKey));
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Close"));
    ASSERT_TRUE(prefs.HasKey(SettingData::PrefKey));
    RunSeconds(1);
    EXPECT_FALSE(d->ActiveSelf());
    // A fresh start reads the choices back.
    SettingData::ResetToDefaults();
    SettingData::Init();
    EXPECT_EQ(SettingData::PieceStyle, 2);
    EXPECT_EQ(SettingData::BoardSkin, 1);
    EXPECT_EQ(SettingData::MoveNotation, 1);
    EXPECT_EQ(SettingData::BoardCoordinates, 2);
    EXPECT_FALSE(SettingData::Sound);
    EXPECT_FALSE(SettingData::Vibrate);
}

TEST_F(InfoDialogs, LanguageChangesEveryLabelAtOnceAndItsCodeIsSavedAtOnce) {
    OptionDialog* d = BuildOptions();
    Open(d);
    auto* title = d->Find<Label>("Dialog/Title");
    auto* close = Ui::ButtonLabel(d->CloseButton);
    EXPECT_EQ(title->Text(), "Options");
    ASSERT_TRUE(Tap("Canvas/OptionDialog/Dialog/Language/1"));
    EXPECT_EQ(title->Text(), "Tùy chọn");
    EXPECT_EQ(close->Text(), "Đóng");
    EXPECT_EQ(SettingData::Language, 1);
    EXPECT_EQ(prefs.GetString(LanguageManager::PrefKey), "vi");
    const int saves = prefs.saveCount;
    EXPECT_GT(saves, 0);
    // A label built before and not shown yet (the rules' tab) follows too, when it is shown.
    RuleDialog::instance->Show();
    RunSeconds(0.1);
    EXPECT_EQ(RuleDialog::instance->Find<Label>("Panel/Title")->Text(), "Luật chơi");
    // Killed before the dialog closes: the code is stored, the record's index is not.
    SettingData::Init();
    EXPECT_EQ(SettingData::Language, 0);
    EXPECT_EQ(prefs.GetString(LanguageManager::PrefKey), "vi");
}

TEST_F(InfoDialogs, RulesShowThePageOfTheLanguageAndTheVariantChosen) {
    BuildOptions();
    SettingData::Language = 1;
    RuleDialog* rules = RuleDialog::instance;
    rules->Show();
    RunSeconds(0.2);
    ASSERT_NE(rules->ShownPage(), nullptr);
    EXPECT_EQ(rules->ShownPage()->Name(), "Xiangqi_vi");
    EXPECT_EQ(rules->ShownPage()->Find<Label>("P0")->Text(), "Xiangqi vi");
    ASSERT_TRUE(Tap("Canvas/RuleDialog/Panel/Tabs/Jieqi"));
    EXPECT_EQ(rules->ShownPage()->Name(), "Jieqi_vi");
    EXPECT_EQ(rules->ShownPage()->Find<Label>("P1")->Text(), "Hidden pieces of vi.");
    // The scroll view holds the page shown.
    EXPECT_FLOAT_EQ(rules->ScrollRect->Content()->SizeDelta().y, rules->ShownPage()->SizeDelta().y);
    // Reopened after a change of language, it shows the new language's page of the same tab.
    ASSERT_TRUE(Tap("Canvas/RuleDialog/Panel/Close"));
    SettingData::Language = 5;
    rules->Show();
    RunSeconds(0.1);
    EXPECT_EQ(rules->ShownPage()->Name(), "Jieqi_cn");
    ASSERT_TRUE(Tap("Canvas/RuleDialog/Panel/Tabs/Xiangqi"));
    EXPECT_EQ(rules->ShownPage()->Name(), "Xiangqi_cn");
}

TEST_F(InfoDialogs, RatePromptComesOnTheFourthReturnUntilAnswered) {
    RateDialog* rate = RateDialog::Create(engine().Canvas());
    int storeVisits = 0;
    rate->GoToStore = [&] { ++storeVisits; };
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(RateDialog::OnMenuReturn()) << i;
        EXPECT_FALSE(rate->ActiveSelf());
    }
    EXPECT_EQ(prefs.GetInt(RateDialog::RateCareTimeKey), 3);
    EXPECT_TRUE(RateDialog::OnMenuReturn());
    ASSERT_TRUE(Until("Canvas/RateDialog/Panel/No", 1));
    ASSERT_TRUE(Tap("Canvas/RateDialog/Panel/No"));
    EXPECT_FALSE(rate->ActiveSelf());
    // Later: asked again on every return.
    EXPECT_TRUE(RateDialog::OnMenuReturn());
    ASSERT_TRUE(Tap("Canvas/RateDialog/Panel/Yes"));
    EXPECT_EQ(storeVisits, 1);
    EXPECT_EQ(prefs.GetInt(RateDialog::NeverRatingKey), 1);
    EXPECT_FALSE(RateDialog::OnMenuReturn());
    EXPECT_FALSE(rate->ActiveSelf());
}

TEST_F(InfoDialogs, NeverStopsThePrompt) {
    RateDialog* rate = RateDialog::Create(engine().Canvas());
    prefs.SetInt(RateDialog::RateCareTimeKey, 3);
    ASSERT_TRUE(RateDialog::OnMenuReturn());
    RunSeconds(0.1);
    ASSERT_TRUE(Tap("Canvas/RateDialog/Panel/Never"));
    EXPECT_FALSE(rate->ActiveSelf());
    EXPECT_FALSE(RateDialog::OnMenuReturn());
}

TEST_F(InfoDialogs, VersionLineNamesBothVersionsAndIsTranslated) {
    GameVersion::AppVersion = "2.3.1";
    GameVersion::ClientVersion = 7;
    EXPECT_EQ(GameVersion::Key(), "v{0} (client {1})|2.3.1|7");
    assets.files["lang/ja"] = "v{0} (client {1}),v{0}(クライアント {1})\n";
    language = std::make_unique<LanguageManager>();
    GameVersion* v = GameVersion::Create(engine().Canvas(), "GameVersion");
    RunSeconds(0.1);
    EXPECT_EQ(v->Version->Text(), "v2.3.1 (client 7)");
    language->OnLanguageChanged("ja");
    EXPECT_EQ(v->Version->Text(), "v2.3.1(クライアント 7)");
}

TEST_F(InfoDialogs, AboutOpensTheLinksOfTheSettings) {
    InfoLinks links = InfoLinks::Parse(R"({"WebsiteUrl":"https://example.org","SupportEmail":"help@example.org",
        "MoreGames":[{"Name":"Other","AndroidUrl":"https://a.example/app","DesktopUrl":"https://d.example/app"},
                     {"Name":"Phone only","AndroidUrl":"https://a.example/phone"}, 7]})");
    ASSERT_EQ(links.Games.size(), 2u);
    AboutDialog* about = AboutDialog::Create(engine().Canvas(), links);
    about->Show();
    RunSeconds(0.2);
    ASSERT_TRUE(Tap("Canvas/AboutDialog/Panel/Game0"));
    ASSERT_TRUE(Tap("Canvas/AboutDialog/Panel/Game1"));
    ASSERT_TRUE(Tap("Canvas/AboutDialog/Panel/Website"));
    ASSERT_TRUE(Tap("Canvas/AboutDialog/Panel/Support"));
    about->OnOpenURLButton(2);   // no such record
    about->OnOpenURLButton(-1);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://d.example/app", "https://a.example/phone",
                                                       "https://example.org", "mailto:help@example.org"}));
}

TEST(InfoLinksParse, MissingOrWrongKeysReadAsEmpty) {
    struct Case {
        const char* json;
        size_t games;
        const char* website;
    };
    for (const Case& c : {Case{"", 0, ""}, Case{"[1,2]", 0, ""}, Case{R"({"WebsiteUrl":5})", 0, ""},
                          Case{R"({"WebsiteUrl":"https://w","MoreGames":{}})", 0, "https://w"},
                          Case{R"({"MoreGames":[{"Name":3},{}]})", 2, ""}}) {
        InfoLinks l = InfoLinks::Parse(c.json);
        EXPECT_EQ(l.Games.size(), c.games) << c.json;
        EXPECT_EQ(l.WebsiteUrl, c.website) << c.json;
    }
}

TEST(TextPageLayout, ParagraphsStackWithoutOverlapping) {
    // One line, then more lines as the text outgrows the column, for latin and wide text alike.
    const float one = Ui::ParagraphHeight("Short", 30, 600);
    EXPECT_GT(one, 30);
    EXPECT_GT(Ui::ParagraphHeight(std::string(40, 'a') + " " + std::string(40, 'a'), 30, 600), one);
    EXPECT_EQ(Ui::ParagraphHeight("象棋", 30, 600), one);
    std::string wide;
    for (int i = 0; i < 60; ++i) wide += "象";  // twenty a line in 600 units at 30
    EXPECT_EQ(Ui::ParagraphHeight(wide, 30, 600), Ui::ParagraphHeight("a\nb\nc", 30, 600));
    EXPECT_NEAR(Ui::ParagraphHeight("a\nb", 30, 600), Ui::ParagraphHeight("a", 30, 600) * 2, 1);
    Engine engine;
    Node* page = Ui::TextPage(engine.Canvas(), "Page", "# Title\n\nFirst paragraph.\n\n- a point\n\n\n\nLast.", 600);
    ASSERT_EQ(page->ChildCount(), 4u);
    EXPECT_EQ(page->Find<Label>("P2")->Text(), "\u2022 a point");
    float bottom = 0;
    for (size_t i = 0; i < page->ChildCount(); ++i) {
        Node* p = page->Child(i);
        EXPECT_LE(-p->AnchoredPosition().y, page->SizeDelta().y);
        EXPECT_GE(-p->AnchoredPosition().y, bottom) << i;  // each starts below the one before
        bottom = -p->AnchoredPosition().y + p->SizeDelta().y;
    }
    EXPECT_LE(bottom, page->SizeDelta().y);
}

}  // namespace
