/*
 * Checks how text keys become translated text. Tables held in memory supply the language assets, a
 * LanguageManager loads one by code, and LanguageUtils::L and LB look keys up through
 * LanguageManager::instance. Constructing a manager sets that pointer and reads the "lang"
 * preference, so a test that needs a stored language writes it first. The last test loads the
 * table from the asset directory instead and checks it as a whole.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/setting_data.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"
#include "lang_fixture.h"
#include "platform/services.h"

namespace {

class LanguageManagerTest : public LangFixture {
protected:
    void SetUp() override {
        LangFixture::SetUp();
        // The rows cover the parsing rules. The doubled backslash puts a backslash and an n into
        // the table, not a line break. The quotes keep the comma inside the "Yes, please" field.
        // The last row ends in CRLF, and its carriage return must not end up in the translation.
        assets.files["lang/vi"] =
            "Message,Thông báo\n"
            "Match history of <color=yellow>{0}</color>,Lịch sử đấu của <color=yellow>{0}</color>\n"
            "v{0} (client {1}),v{0} (bản {1})\n"
            "Line one\\nLine two,Dòng một\\nDòng hai\n"
            "Empty,,\n"
            "Blank,,ignored\n"
            "\"Yes, please\",\"Vâng, làm ơn\"\n"
            "Red's turn,Lượt của Đỏ\r\n";
        // Holds a single entry, so a switch to this table can show that the Vietnamese entries are
        // gone.
        assets.files["lang/ja"] = "Message,メッセージ\n";
    }

};

}  // namespace

TEST_F(LanguageManagerTest, WithoutAManagerKeysPassUnchanged) {
    ASSERT_EQ(LanguageManager::instance, nullptr);
    EXPECT_EQ(LanguageUtils::L("Line\none|x"), "Line\none|x");
    EXPECT_EQ(LanguageUtils::L("Message", true), "Message");
    EXPECT_EQ(LanguageUtils::LB("a\\nb"), "a\\nb");
}

TEST_F(LanguageManagerTest, StartsWithTheStoredLanguageOrEnglish) {
    {
        // This manager ends with the block and must set instance back to null before the second
        // one, created with a stored code, takes its place.
        LanguageManager manager;
        EXPECT_EQ(LanguageManager::instance, &manager);
        EXPECT_EQ(manager.CurrentCode(), "en");
        EXPECT_TRUE(manager.Data().empty());
        EXPECT_EQ(LanguageUtils::L("Message"), "Message");
    }
    EXPECT_EQ(LanguageManager::instance, nullptr);

    prefs.SetString("lang", "vi");
    LanguageManager manager;
    EXPECT_EQ(manager.CurrentCode(), "vi");
    EXPECT_EQ(LanguageUtils::L("Message"), "Thông báo");
    // The second argument adds a trailing space to the translation; without a manager the same
    // call gives the bare key.
    EXPECT_EQ(LanguageUtils::L("Message", true), "Thông báo ");
}

TEST_F(LanguageManagerTest, LooksUpPlainAndCompositeKeys) {
    prefs.SetString("lang", "vi");
    LanguageManager manager;
    // The text before the first "|" is looked up, and the parts after it fill {0}, {1} and so on.
    // In "{0}{1}|a||extra" the parts are a, nothing and extra: {0} becomes a, {1} becomes empty,
    // and extra has no placeholder, so the result is "a".
    struct Case { std::string key; std::string out; };
    const Case cases[] = {
        {"", ""},
        {"Message", "Thông báo"},
        {"message", "message"},              // exact, case-sensitive
        {"Not in the table", "Not in the table"},
        {"Empty", "Empty"},                  // an empty translation counts as missing
        {"Blank", "Blank"},
        {"Yes, please", "Vâng, làm ơn"},
        {"Red's turn", "Lượt của Đỏ"},
        // Composite keys: the pattern is translated, then filled.
        {"Match history of <color=yellow>{0}</color>|Mai", "Lịch sử đấu của <color=yellow>Mai</color>"},
        {"v{0} (client {1})|1.0.3|42", "v1.0.3 (bản 42)"},
        {"Unknown {0} and {1}|a|b", "Unknown a and b"},
        {"Unknown {0}|", "Unknown "},          // an empty part is an argument
        {"{0}{1}|a||extra", "a"},
        {"|x", ""},                            // an empty pattern fills to nothing
        {"Not {0}|a|b|c", "Not a"},            // a value with "|" splits into further arguments
    };
    for (const Case& c : cases) EXPECT_EQ(manager.GetStringByKey(c.key), c.out) << c.key;
}

TEST_F(LanguageManagerTest, LineBreaksAreLookedUpEscapedAndRestoredByLBOnly) {
    prefs.SetString("lang", "vi");
    LanguageManager manager;
    // Missing: the key comes back with its break written as backslash-n.
    EXPECT_EQ(LanguageUtils::L("First\nSecond"), "First\\nSecond");
    EXPECT_EQ(LanguageUtils::LB("First\nSecond"), "First\nSecond");
    // A CRLF pair becomes one backslash-n, so both kinds of line end lead to the same key.
    EXPECT_EQ(LanguageUtils::L("First\r\nSecond"), "First\\nSecond");
    // Present: found through the escaped key.
    EXPECT_EQ(LanguageUtils::L("Line one\nLine two"), "Dòng một\\nDòng hai");
    EXPECT_EQ(LanguageUtils::LB("Line one\nLine two"), "Dòng một\nDòng hai");
    EXPECT_EQ(LanguageUtils::LB("Line one\\nLine two"), "Dòng một\nDòng hai");
    // Arguments are not escaped; LB restores only the pattern's breaks.
    EXPECT_EQ(LanguageUtils::L("{0}\n!|a\nb"), "a\nb\\n!");
}

TEST_F(LanguageManagerTest, SwitchingStoresTheCodeAndReplacesTheTable) {
    LanguageManager manager;
    manager.OnLanguageChanged("vi");
    EXPECT_EQ(prefs.GetString("lang"), "vi");
    EXPECT_EQ(LanguageUtils::L("Message"), "Thông báo");

    manager.OnLanguageChanged(LanguageType::jp);  // the enumerator's name; no such table
    // The code is stored although it has no table, and the Vietnamese entries are dropped all the
    // same.
    EXPECT_EQ(prefs.GetString("lang"), "jp");
    EXPECT_EQ(LanguageUtils::L("Message"), "Message");

    // The asset is named "lang/ja" while the enumerator gives "jp", so the table's own code is
    // passed here.
    manager.LoadLanguage("ja");
    EXPECT_EQ(LanguageUtils::L("Message"), "メッセージ");
    EXPECT_EQ(LanguageUtils::L("Yes, please"), "Yes, please");  // nothing of the old table is left

    manager.OnLanguageChanged(LanguageType::en);
    EXPECT_EQ(LanguageUtils::L("Message"), "Message");
}

TEST_F(LanguageManagerTest, CodesThatCouldLeaveTheLanguageFolderLoadNothing) {
    // Both files exist, so a code that did reach outside the folder would show up as "leaked" and
    // not pass as a missing file.
    assets.files["lang/../secret"] = "Message,leaked\n";
    assets.files["secret"] = "Message,leaked\n";
    for (const char* code : {"../secret", "/secret", "vi/../../secret", "", "v i"}) {
        EXPECT_EQ(LanguageManager::ResourcePath(code), "") << code;
    }
    EXPECT_EQ(LanguageManager::ResourcePath("vi"), "lang/vi");
    // A stored code is held to the same rule as one passed in directly.
    prefs.SetString("lang", "../secret");
    LanguageManager manager;
    EXPECT_EQ(LanguageUtils::L("Message"), "Message");
}

TEST_F(LanguageManagerTest, ShippedVietnameseTableLoads) {
    std::ifstream in(std::string(PAVORO_ASSET_DIR) + "/lang/vi", std::ios::binary);
    ASSERT_TRUE(in) << "assets/lang/vi";
    std::stringstream text;
    text << in.rdbuf();
    // Replaces the small table from SetUp under the same asset name, before the switch below loads
    // it.
    assets.files["lang/vi"] = text.str();

    LanguageManager manager;
    SettingData::Language = 1;
    manager.OnLanguageChanged(SettingData::LangString());
    // Language is static, so it is put back once LangString has turned 1 into a code; otherwise
    // the value would carry over into later tests.
    SettingData::ResetToDefaults();
    EXPECT_EQ(LanguageUtils::L("Chinese Chess"), "Cờ Tướng");
    EXPECT_EQ(LanguageUtils::L("Dark Chess"), "Cờ Úp");
    // The key is joined from two pieces, but the table is searched for the whole text "Red's
    // turn".
    EXPECT_EQ(LanguageUtils::L("Red" + std::string("'s turn")), "Lượt của Đỏ");
    EXPECT_EQ(LanguageUtils::LB("You don't have enough heart!\nYou can buy more or receive gift."),
              "Bạn không đủ tim!\nBạn có thể mua thêm hoặc nhận quà.");
    EXPECT_EQ(LanguageUtils::LB("<color=yellow>{0}</color> wants to draw!\nDo you agree?|Lan"),
              "<color=yellow>Lan</color> muốn cầu hòa!\nBạn có đồng ý?");
    // Every line of the shipped file is an entry with a translation.
    size_t lines = 0;
    // Adds one for each line that is not empty, so a line the parser drops leaves the table
    // smaller than the count.
    ForEachLine(text.str(), [&](std::string_view l) { lines += !l.empty(); });
    EXPECT_EQ(manager.Data().size(), lines);
    for (const auto& [key, value] : manager.Data()) EXPECT_FALSE(value.empty()) << key;
}
