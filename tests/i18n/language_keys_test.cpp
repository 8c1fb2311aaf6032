// Every text the client translates has an entry in every language table.
//
// The keys are read from the sources (tests/i18n/key_scanner.h): the texts passed to
// LanguageUtils::L and LB, to the kit's Label, Button, Toggle and Input, to a Localization
// component, the texts marked TextKey(...), and the texts passed to any helper that hands one of
// its parameters on to those. A composite key counts up to its first "|".
//
// A call whose key the scanner cannot read (a text chosen at run time, a table of texts) must
// have the texts it chooses from marked TextKey(...) where they are written, or be listed in
// kRunTimeKeys below with the keys it can produce.
//
// Texts that are not for translation: a key is English, so a text without a Latin letter
// (numbers, symbols, the title in characters) is no key. Names and other Latin texts that
// stay as they are go in kNotForTranslation; better still, a screen sets such a text with
// SetText on a label made with an empty key. An entry of either list that the code no longer
// needs fails the test, so that both stay minimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "i18n/language_csv.h"
#include "tests/i18n/key_scanner.h"

namespace {

namespace fs = std::filesystem;

const char* const kLanguages[] = {"en", "vi", "ja", "kr", "tw", "cn"};

// The translation code itself and the kit's keyed widgets: what they forward is described by
// keyscan::BaseKeyFunctions.
const std::set<std::string> kMechanism{
    "src/i18n/language_utils.h", "src/i18n/language_utils.cpp", "src/i18n/localization.h",
    "src/i18n/localization.cpp", "src/i18n/language_manager.h", "src/i18n/language_manager.cpp",
    "src/ui/ui_kit.h",           "src/ui/ui_kit.cpp",
};

struct RunTimeKey {
    const char* path;
    const char* expression;  // the argument as the scanner spells it
    std::vector<std::string> keys;
    const char* why;
};

const std::vector<RunTimeKey> kRunTimeKeys{
    {"src/game/game_ui.cpp", "ColorKey ( RoomData :: UserTurn ) + \"'s turn\"", {"Red's turn", "Blue's turn"},
     "the colour's name joined to the phrase, one key"},
    {"src/game/game_ui.cpp", "ColorKey ( Opposite ( mated ) ) + \" Wins\"", {"Red Wins", "Blue Wins"},
     "the colour's name joined to the phrase, one key"},
    {"src/game/game_ui.cpp", "ColorKey ( Opposite ( loser ) ) + \" Wins\"", {"Red Wins", "Blue Wins"},
     "the colour's name joined to the phrase, one key"},
    {"src/game/game_ui.cpp", "ColorKey ( winnerColor ) + \" Wins\"", {"Red Wins", "Blue Wins"},
     "the colour's name joined to the phrase, one key"},
    {"src/ui/info_dialogs_layout.cpp", "links . Games [ i ] . Name", {"Pavoro Puzzles"},
     "the other games' names, from assets/config/client.json"},
    // Chosen from texts marked TextKey where they are written.
    {"src/account/player_info_dialog.cpp", "CommonUtils :: GetSubtitleByWin ( win )", {}, "ui/common_utils.cpp"},
    {"src/lobby/ranking_dialog.cpp", "CommonUtils :: GetSubtitleByWin ( JsonUtils :: GetInt ( data , \"win\" ) )", {},
     "ui/common_utils.cpp"},
    {"src/ads/house_ad_views.cpp", "p . banner", {}, "the promotions above it"},
    {"src/ads/house_ad_layout.cpp", "HousePromotionAt ( promotion ) . banner", {}, "the promotions of house_ad_views.cpp"},
    {"src/ads/house_ad_layout.cpp", "p . title", {}, "ads/house_ad_views.cpp"},
    {"src/ads/house_ad_layout.cpp", "p . body", {}, "ads/house_ad_views.cpp"},
    {"src/ads/house_ad_views.cpp", "pattern", {}, "the line above"},
    {"src/ui/info_dialogs.cpp", "Key ( )", {}, "GameVersion::Key"},
    {"src/account/account_auth_listener.cpp", "text", {}, "the lines above"},
    {"src/ui/option_dialog_layout.cpp", "sample . Name", {}, "the skins and styles of game/board_skin.h"},
    {"src/lobby/good_match_dialog.cpp", "HintOf ( currentTab )", {}, "the hints of HintOf above it"},
    {"src/lobby/invite_dialog.cpp", "kChallenge", {}, "the sentence at the top of the file"},
    {"src/lobby/good_match_dialog_layout.cpp", "tabKeys [ i ]", {}, "the tab names above it"},
    {"src/lobby/menu_ui_layout.cpp", "tiles [ i ] . key", {}, "the doors' names above it"},
    {"src/ui/option_dialog_layout.cpp", "options [ i ] . key", {}, "the notations and coordinates above"},
    {"src/game/chat_dialog.cpp", "phrases [ i ]", {}, "ChatDialog::Phrases"},
    {"src/game/game_ui_layout.cpp", "keys [ i ]", {}, "the bottom bar's keys above"},
    {"src/account/link_account_dialog.cpp", "failed", {}, "CheckCredentials and the register form"},
};

// Latin texts passed as keys that are meant to show as they are in every language.
const std::set<std::string> kNotForTranslation{};

bool HasLatinLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<keyscan::Source> ClientSources() {
    const fs::path root = PAVORO_SOURCE_DIR;
    std::vector<keyscan::Source> sources;
    for (const auto& e : fs::recursive_directory_iterator(root / "src")) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        sources.push_back({fs::relative(e.path(), root).generic_string(), ReadFile(e.path())});
    }
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return sources;
}

struct TableFile {
    LanguageTable entries;
    std::vector<std::string> duplicates;
};

TableFile ReadTable(const std::string& code) {
    TableFile table;
    const std::string text = ReadFile(fs::path(PAVORO_ASSET_DIR) / "lang" / code);
    ForEachLine(text, [&](std::string_view line) {
        std::vector<std::string> fields = SplitCsvLine(line);
        if (fields.size() < 2) return;
        if (!table.entries.emplace(fields[0], fields[1]).second) table.duplicates.push_back(fields[0]);
    });
    return table;
}

// Every key the code uses, with where it is used.
std::map<std::string, std::set<std::string>> UsedKeys(std::vector<std::string>* failures) {
    keyscan::Result scan = keyscan::Scan(ClientSources(), kMechanism);
    std::vector<bool> used(kRunTimeKeys.size(), false);
    for (const keyscan::OpenSite& site : scan.open) {
        bool listed = false;
        for (size_t i = 0; i < kRunTimeKeys.size(); ++i) {
            if (site.path != kRunTimeKeys[i].path || site.expression != kRunTimeKeys[i].expression) continue;
            listed = used[i] = true;
            for (const std::string& key : kRunTimeKeys[i].keys) scan.keys[key].insert(site.path + ":" + std::to_string(site.line));
        }
        if (!listed)
            failures->push_back(site.path + ":" + std::to_string(site.line) + ": the key `" + site.expression +
                                "` is chosen at run time: mark the texts it comes from TextKey(...) or list it in "
                                "kRunTimeKeys");
    }
    for (size_t i = 0; i < kRunTimeKeys.size(); ++i) {
        if (!used[i])
            failures->push_back(std::string("kRunTimeKeys lists `") + kRunTimeKeys[i].expression + "` in " +
                                kRunTimeKeys[i].path + ", which the code no longer has");
    }
    for (const std::string& text : kNotForTranslation) {
        if (!scan.keys.count(text)) failures->push_back("kNotForTranslation lists `" + text + "`, which the code no longer passes as a key");
    }
    std::erase_if(scan.keys, [](const auto& entry) { return !HasLatinLetter(entry.first) || kNotForTranslation.count(entry.first); });
    return scan.keys;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

}  // namespace

TEST(LanguageKeys, EveryKeyTheCodeUsesIsInEveryTable) {
    std::vector<std::string> failures;
    const auto keys = UsedKeys(&failures);
    // The scan must have found the screens; an empty result would pass vacuously.
    ASSERT_GT(keys.size(), 100u);
    // PAVORO_DUMP_KEYS=file writes the keys, one a line, to start a new table from.
    if (const char* dump = std::getenv("PAVORO_DUMP_KEYS")) {
        std::ofstream out(dump, std::ios::binary);
        for (const auto& entry : keys) out << entry.first << "\n";
    }
    for (const auto& [key, places] : keys) {
        if (key != std::string(TrimWhiteSpace(key)))
            failures.push_back("`" + key + "` (" + *places.begin() + ") has surrounding white space, which no table entry can match");
    }
    for (const char* code : kLanguages) {
        const TableFile table = ReadTable(code);
        for (const auto& [key, places] : keys) {
            auto it = table.entries.find(key);
            if (it == table.entries.end() || it->second.empty())
                failures.push_back(std::string(code) + " lacks `" + key + "` (" + *places.begin() + ")");
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " problems:\n" << Join(failures);
}

TEST(LanguageKeys, TablesHaveNoDuplicateKeys) {
    for (const char* code : kLanguages) {
        const TableFile table = ReadTable(code);
        EXPECT_TRUE(table.duplicates.empty()) << code << " repeats:\n" << Join(table.duplicates);
    }
}

namespace {

std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex placeholder(R"(\{\d+[^}]*\})");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

TEST(LanguageKeys, TranslationsKeepPlaceholdersBreaksAndMarkup) {
    for (const char* code : kLanguages) {
        const TableFile table = ReadTable(code);
        for (const auto& [key, text] : table.entries) {
            EXPECT_EQ(Placeholders(text), Placeholders(key)) << code << ": `" << key << "` -> `" << text << "`";
            EXPECT_EQ(Count(text, "\\n"), Count(key, "\\n")) << code << ": line breaks of `" << key << "`";
            EXPECT_EQ(Count(text, "<color="), Count(key, "<color=")) << code << ": colour tags of `" << key << "`";
            EXPECT_EQ(Count(text, "</color>"), Count(key, "</color>")) << code << ": colour tags of `" << key << "`";
        }
    }
}

TEST(LanguageKeys, OtherTablesDoNotLeaveTheEnglish) {
    // Texts that read the same in the language: abbreviations and names.
    const std::map<std::string, std::set<std::string>> same{
        {"vi", {"Email"}},
        {"ja", {"OK"}},
        {"kr", {}},
        {"tw", {}},
        {"cn", {}},
    };
    const std::regex latinWord("[A-Za-z]{3,}");
    for (const auto& [code, allowed] : same) {
        const TableFile table = ReadTable(code);
        for (const auto& [key, text] : table.entries) {
            if (allowed.count(key)) continue;
            EXPECT_NE(text, key) << code << " leaves `" << key << "` in English";
            // Words of Latin letters left in an East Asian text, tags and abbreviations aside.
            if (code == "vi") continue;
            std::string plain = std::regex_replace(text, std::regex("</?color[^>]*>|\\\\n"), " ");
            static const std::set<std::string> kept{"Pavoro", "WXF", "ICCS", "PGN", "Facebook", "Apple", "OK"};
            for (auto it = std::sregex_iterator(plain.begin(), plain.end(), latinWord); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(kept.count(it->str())) << code << ": `" << it->str() << "` in `" << text << "`";
        }
    }
}
