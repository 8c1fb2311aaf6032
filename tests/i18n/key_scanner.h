#pragma once
// Reads the client's sources and lists the language keys they use: the texts passed to the
// translation calls and to the kit's keyed widgets, the texts marked with TextKey, and the texts
// passed to a project helper that forwards one of its parameters to such a call.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace keyscan {

struct Token {
    enum Kind { Identifier, String, Char, Number, Punct };
    Kind kind;
    std::string text;  // a string literal's value (escapes resolved); otherwise the spelling
    int line = 0;
};

// Splits C++ source into tokens, leaving out comments and preprocessor lines. Adjacent string
// literals stay separate tokens; raw strings and the usual escapes are resolved.
std::vector<Token> Tokenize(const std::string& source);

struct Source {
    std::string path;  // as reported, e.g. "src/game/game_ui.cpp"
    std::string text;
};

// A call whose key argument is neither a text nor a parameter forwarded from a helper.
struct OpenSite {
    std::string path;
    int line = 0;
    std::string expression;  // the argument, tokens joined by single spaces
};

struct Result {
    // key (as the tables write it: line breaks as backslash-"n", a composite key cut at its
    // first "|") -> the places it was found, "path:line".
    std::map<std::string, std::set<std::string>> keys;
    std::vector<OpenSite> open;
    // The helpers found to forward a key, "name#argument index" (for the report of a failure).
    std::set<std::string> forwarders;
};

// A function taking a key: its name as called ("Ui::Label", "LanguageUtils::L", "L") and the
// position of the key among its arguments.
struct KeyFunction {
    std::string name;
    size_t argument = 0;
};

// The translation calls and the kit's keyed widgets.
const std::vector<KeyFunction>& BaseKeyFunctions();

// Scans `sources`. Files listed in `mechanism` (the translation and kit code itself) are not
// searched for call sites; their own forwarding is what BaseKeyFunctions describes.
Result Scan(const std::vector<Source>& sources, const std::set<std::string>& mechanism);

// The key the tables hold for a text written in code: real line breaks as backslash-"n".
std::string TableKey(const std::string& text);

}  // namespace keyscan
