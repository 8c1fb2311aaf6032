/*
 * Feeds small C++ sources, written as string literals, to the tokenizer and the scanner and
 * compares the results with exact expectations. The helpers flatten a scan result into plain
 * containers, so one comparison catches missing entries and unwanted ones alike. The large test
 * covers calls, helpers and marks together; the last one checks the exclusion of whole files.
 */
#include "tests/i18n/key_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::set<std::string> Keys(const keyscan::Result& r) {
    std::set<std::string> keys;
    for (const auto& entry : r.keys) keys.insert(entry.first);
    return keys;
}

std::vector<std::string> Open(const keyscan::Result& r) {
    std::vector<std::string> open;
    for (const auto& site : r.open) open.push_back(site.path + ":" + std::to_string(site.line) + " " + site.expression);
    std::sort(open.begin(), open.end());
    return open;
}

}  // namespace

TEST(KeyScanner, TokensSkipCommentsDirectivesAndSeparators) {
    // The digit separator in 499'999 and the escaped quote in '\'' would each upset a tokenizer
    // that took any apostrophe as the start or end of a character literal, and the strings after
    // them would be lost.
    const auto tokens = keyscan::Tokenize(
        "#include \"i18n/x.h\"\n"
        "// L(\"commented\")\n"
        "/* L(\"block\") */ int n = 499'999; char c = '\\'';\n"
        "auto s = R\"(raw \"quoted\" text)\"; auto t = u8\"a\\nb\\x41\";\n");
    std::vector<std::string> strings;
    for (const auto& t : tokens)
        if (t.kind == keyscan::Token::String) strings.push_back(t.text);
    // The raw string keeps its inner quotes, while in the u8 literal \n becomes a real line break
    // and \x41 becomes "A".
    EXPECT_EQ(strings, (std::vector<std::string>{"raw \"quoted\" text", "a\nbA"}));
    // Must stop the test here, since front() and back() are undefined on an empty vector.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().text, "int");
    EXPECT_EQ(tokens.front().line, 3);
    EXPECT_EQ(tokens.back().line, 4);
}

TEST(KeyScanner, FindsKeysThroughCallsHelpersAndMarks) {
    // Reported lines are counted inside these literals, one per "\n", so inserting a line shifts
    // the places expected below.
    const std::vector<keyscan::Source> sources{
        {"src/a/screen_layout.cpp",
         "namespace {\n"
         "void Caption(Node* parent, const std::string& captionKey, int y = 0) {\n"
         "    Ui::Label(parent, \"Caption\", captionKey, Ui::Fill());\n"
         "}\n"
         "void Stat(Node* parent, const char* key) { Caption(parent, key); }\n"
         "}\n"
         "void Build(Node* p) {\n"
         "    Ui::Button(p, \"OK\", \"OK\", box);\n"
         "    Ui::Label(p, \"Empty\", \"\", box);\n"  // a label the screen fills itself
         "    Stat(p, \"Games\");\n"
         "    Caption(p, \"Two \" \"parts\\nwith a break\");\n"
         "    auto show = [&](const std::string& key) { MsgDialog::ShowMessage(LanguageUtils::L(key), \"\"); };\n"
         "    show(\"Room not found!\");\n"
         "    Ui::Input(p, \"Field\", \"Enter message\", box);\n"
         "    label->AddComponent<Localization>(\"Close\", true);\n"
         "    const char* names[] = {TextKey(\"Maple\"), TextKey(\"Match of {0}|\")};\n"
         "    Ui::Label(p, \"Name\", names[0], box);\n"
         "    title->SetText(LanguageUtils::L(dark ? \"Dark Chess\" : \"Chinese Chess\"));\n"
         "    title->SetText(LanguageUtils::L(\"Match history of <color=yellow>{0}</color>|\" + name));\n"
         "    title->SetText(LanguageUtils::L(ColorKey(turn) + \"'s turn\"));\n"
         "    // Ui::Button(p, \"X\", \"Commented out\", box);\n"
         "}\n"},
        {"src/a/dialog.h",
         "class Dialog { void ShowError(const std::string& key); };\n"
         "std::string LanguageUtils::L(std::string_view key, bool endSpace);\n"},
        {"src/a/dialog.cpp",
         "void Dialog::ShowError(const std::string& key) { Error->SetText(L(key)); }\n"
         "void Dialog::Confirm(const std::string& key) {\n"
         "    MsgDialog::ShowMessage(LanguageUtils::LB(std::string(key) + \"|\" + name), \"\");\n"
         "}\n"},
        {"src/b/other.cpp",
         "void Other(Dialog* d) {\n"
         "    d->ShowError(\"Email is not correct!\");\n"
         "    Dialog::ShowError(\"Birthday is not correct!\");\n"
         "    d->Confirm(\"<color=yellow>{0}</color> wants to draw!\\nDo you agree?\");\n"
         "    Stat(p, \"Not the helper of another file\");\n"
         "}\n"},
    };
    const keyscan::Result r = keyscan::Scan(sources, {});
    // Absent on purpose: widget names such as "Field", the empty key, the commented-out button,
    // and the text given to Stat in other.cpp, because that helper sits in another file's unnamed
    // namespace. Both branches of the ?: count, and "Match of {0}|" loses its bar.
    EXPECT_EQ(Keys(r), (std::set<std::string>{"OK",
                                              "Games",
                                              "Two parts\\nwith a break",
                                              "Room not found!",
                                              "Enter message",
                                              "Close",
                                              "Maple",
                                              "Match of {0}",
                                              "Dark Chess",
                                              "Chinese Chess",
                                              "Match history of <color=yellow>{0}</color>",
                                              "Email is not correct!",
                                              "Birthday is not correct!",
                                              "<color=yellow>{0}</color> wants to draw!\\nDo you agree?"}));
    EXPECT_EQ(r.keys.at("Games"), (std::set<std::string>{"src/a/screen_layout.cpp:10"}));
    // What the scanner cannot read is reported, not dropped.
    EXPECT_EQ(Open(r), (std::vector<std::string>{"src/a/screen_layout.cpp:17 names [ 0 ]",
                                                 "src/a/screen_layout.cpp:20 ColorKey ( turn ) + \"'s turn\""}));
    // Indexes start at 0, so captionKey, the second parameter, is 1. Stat reaches Ui::Label only
    // through Caption, so forwarding has to be followed over several steps.
    EXPECT_TRUE(r.forwarders.count("Caption#1"));
    EXPECT_TRUE(r.forwarders.count("Stat#1"));
    EXPECT_TRUE(r.forwarders.count("show#0"));
    EXPECT_TRUE(r.forwarders.count("Dialog::ShowError#0"));
}

TEST(KeyScanner, MechanismFilesAreNotCallSites) {
    const std::vector<keyscan::Source> sources{
        {"src/ui/ui_kit.cpp", "Label* Label(Node* p, const std::string& n, const std::string& key) { Translate(p, key); }\n"
                              "void Toggle() { Label(toggle, \"Label\", key, box); }\n"},
    };
    // The path must be spelled as in the source entry. Toggle passes a key that is not its own
    // parameter, yet no open site may come from it.
    const keyscan::Result r = keyscan::Scan(sources, {"src/ui/ui_kit.cpp"});
    EXPECT_TRUE(r.keys.empty());
    EXPECT_TRUE(r.open.empty());
}
