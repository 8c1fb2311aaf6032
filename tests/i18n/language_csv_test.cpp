#include <gtest/gtest.h>

#include "i18n/language_csv.h"

using Fields = std::vector<std::string>;

TEST(LanguageCsv, SplitsLinesByTheFileRules) {
    struct Case { const char* line; Fields fields; };
    const Case cases[] = {
        {"Win,Thắng", {"Win", "Thắng"}},
        {"\"Hello, world\",Xin chào", {"Hello, world", "Xin chào"}},  // quoted comma belongs to the key
        {"Key,", {"Key"}},                                           // key and comma only: one field
        {"Key,,Text", {"Key", "", "Text"}},                          // two commas: empty translation
        {"Key , Text  ", {"Key", "Text"}},                           // spaces around commas dropped
        {"  Key,\tText\t", {"Key", "Text"}},
        {"Key, ", {"Key", ""}},                                      // only a space after the comma
        {"Key,,", {"Key", ""}},
        {"a,b,c,d", {"a", "b", "c", "d"}},
        {"OnlyKey", {"OnlyKey"}},
        {"", {}},
        {",", {""}},
        {"\"a \"\"q\"\" b\",x", {"a \"\"q\"\" b", "x"}},             // doubled quotes are not collapsed
        {"\"", {"\""}},                                              // a lone quote is too short to strip
        {"\"\",x", {"", "x"}},
        {"\"open, never closed,x", {"\"open, never closed,x"}},      // unbalanced quote swallows the commas
        {"Line\\nbreak,Dòng\\nmới", {"Line\\nbreak", "Dòng\\nmới"}},
        {"x,\"y, z\"", {"x", "y, z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
}

TEST(LanguageCsv, TableFromEveryKindOfLineEnd) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        std::string text = std::string("Win,Thắng") + eol + "Lose,Thua" + eol + eol + "Skipped," + eol +
                           "Draw,,Ignored" + eol + "Win,Thắng lớn" + eol + "Last,Cuối";
        LanguageTable table;
        ParseLanguageTable(text, table);
        EXPECT_EQ(table.size(), 4u) << "eol " << int(eol[0]);
        EXPECT_EQ(table["Win"], "Thắng lớn");  // a later line replaces the earlier one
        EXPECT_EQ(table["Lose"], "Thua");
        EXPECT_EQ(table["Draw"], "");
        EXPECT_EQ(table["Last"], "Cuối");
        EXPECT_EQ(table.count("Skipped"), 0u);
    }
    LanguageTable table;
    ParseLanguageTable("\xEF\xBB\xBFWin,Thắng\n", table);
    EXPECT_EQ(table.count("Win"), 1u);
}

TEST(LanguageCsv, LineSplitterKeepsCrLfAsOneEnd) {
    std::vector<std::string> lines;
    ForEachLine("a\r\n\r\nb\n\rc\rd", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "c", "d"}));
}
