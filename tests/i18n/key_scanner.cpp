/*
 * Collects the language-table keys that C++ sources use, working on tokens rather than on compiled
 * code. Scan tokenizes each source, takes the keys written in TextKey("..."), then works through a
 * queue of functions known to take a key as one argument. Each call's argument is analysed:
 * literals give keys, while a name that is a parameter of a surrounding function puts that
 * function in the queue, so keys are followed back through wrappers. What can't be resolved is
 * reported as open. Token lists are built before the search and then passed by const reference, so
 * their indices stay valid.
 */
#include "tests/i18n/key_scanner.h"

#include <cctype>
#include <deque>

namespace keyscan {

namespace {

// The cast matters because isalpha and isalnum are undefined for negative values, and bytes of
// UTF-8 text are negative where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Sends the low bits in groups of six, after a lead byte that tells the length. For U+0110, 0x110
// >> 6 is 4 and the low six bits are 0x10, giving the bytes C4 90.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads a quoted literal starting at s[i] == quote; returns its value and moves i past it.
std::string ReadQuoted(const std::string& s, size_t& i, char quote, int& line) {
    std::string value;
    ++i;
    while (i < s.size() && s[i] != quote) {
        char c = s[i];
        if (c == '\n') ++line;  // an unterminated literal; keep counting lines
        // A backslash that is the last character has nothing to escape; it is kept as text and s[i
        // + 1] isn't read.
        if (c != '\\' || i + 1 >= s.size()) {
            value += c;
            ++i;
            continue;
        }
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '0': value += '\0'; break;
            case 'x': {
                unsigned long v = 0;
                while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])))
                    v = v * 16 + static_cast<unsigned long>(std::stoi(std::string(1, s[i++]), nullptr, 16));
                value += static_cast<char>(v);
                break;
            }
            case 'u':
            case 'U': {
                size_t n = e == 'u' ? 4 : 8;
                unsigned long v = std::stoul(s.substr(i, n), nullptr, 16);
                i += n;
                AppendUtf8(value, v);
                break;
            }
            case '\n': ++line; break;  // a continued line
            default: value += e; break;  // \" \' \\ \?
        }
    }
    // Skips the closing quote. If the text ended first, i becomes s.size() + 1, which Tokenize's i
    // < s.size() tests still take as the end.
    ++i;
    return value;
}

}  // namespace

// Turns source text into tokens, leaving out space, comments and directives. String tokens hold
// the decoded value without quotes or prefix, and a line number is kept for reports.
std::vector<Token> Tokenize(const std::string& s) {
    std::vector<Token> out;
    int line = 1;
    // Space doesn't clear this, so an indented # still opens a directive, while a # after the
    // first token of a line doesn't.
    bool lineStart = true;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            for (size_t k = i; k < end; ++k)
                if (s[k] == '\n') ++line;
            i = end;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive runs to the end of its line, continued lines included.
            while (i < s.size() && s[i] != '\n') {
                // Stepping over the backslash here and the line break below keeps the loop from
                // seeing that break and ending the directive.
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        const int at = line;
        if (IsIdentStart(c)) {
            size_t b = i;
            while (i < s.size() && IsIdentChar(s[i])) ++i;
            std::string word = s.substr(b, i - b);
            // These count as prefixes just when a quote follows directly; otherwise a variable
            // named u remains an identifier.
            bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (i < s.size() && s[i] == '"' && raw) {
                size_t open = s.find('(', i);
                // A raw string ends at ")", its delimiter and a quote: R"x(a)x" is closed by )x".
                // Nothing inside is unescaped.
                std::string delim = ")" + s.substr(i + 1, open - i - 1) + "\"";
                size_t close = s.find(delim, open);
                if (open == std::string::npos || close == std::string::npos) break;
                std::string value = s.substr(open + 1, close - open - 1);
                for (char v : value)
                    if (v == '\n') ++line;
                out.push_back({Token::String, value, at});
                i = close + delim.size();
                continue;
            }
            if (i < s.size() && (s[i] == '"' || s[i] == '\'') && prefix) {
                char q = s[i];
                out.push_back({q == '"' ? Token::String : Token::Char, ReadQuoted(s, i, q, line), at});
                continue;
            }
            out.push_back({Token::Identifier, word, at});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t b = i;
            while (i < s.size()) {
                char d = s[i];
                // Keeps 1e-3 as one number but splits 1-3. Reading s[i - 1] is in range, since the
                // first character of a number is never a sign.
                bool exponentSign = (d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E' ||
                                                               s[i - 1] == 'p' || s[i - 1] == 'P');
                // 499'999: a digit separator, not a character literal.
                bool separator = d == '\'' && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]));
                if (!IsIdentChar(d) && d != '.' && !exponentSign && !separator) break;
                ++i;
            }
            out.push_back({Token::Number, s.substr(b, i - b), at});
            continue;
        }
        if (c == '"' || c == '\'') {
            out.push_back({c == '"' ? Token::String : Token::Char, ReadQuoted(s, i, c, line), at});
            continue;
        }
        // ">>" isn't listed, so the end of nested template arguments gives two ">" tokens, and
        // FindCalls can see the last as the end of a type.
        static const char* const twoChar[] = {"::", "->", "&&", "||", "<<", "==", "!=", "<=", ">=", "+=", "-="};
        std::string punct(1, c);
        for (const char* p : twoChar) {
            if (s.compare(i, 2, p) == 0) {
                punct = p;
                break;
            }
        }
        i += punct.size();
        out.push_back({Token::Punct, punct, at});
    }
    return out;
}

// Writes each line break as a backslash and an n, so "a\r\nb", "a\nb" and "a\rb" all give the same
// key. The \r of a pair is skipped to avoid two.
std::string TableKey(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') out += "\\n";
        else out += text[i];
    }
    return out;
}

// The number is the zero-based index of the key argument: 2 means the third. Scan splits a
// qualifier from the name at "::" and tokenizes the rest, so AddComponent<Localization> is matched
// as four tokens.
const std::vector<KeyFunction>& BaseKeyFunctions() {
    static const std::vector<KeyFunction> functions{
        {"LanguageUtils::L", 0},  {"LanguageUtils::LB", 0}, {"Ui::Label", 2},
        {"Ui::Button", 2},        {"Ui::Toggle", 2},        {"Ui::Input", 2},
        {"AddComponent<Localization>", 0},
    };
    return functions;
}

namespace {

using Tokens = std::vector<Token>;

// The kind is tested too, so a string literal holding "(" isn't mistaken for a bracket.
bool Is(const Token& t, const char* punct) { return t.kind == Token::Punct && t.text == punct; }
bool IsWord(const Token& t, const char* word) { return t.kind == Token::Identifier && t.text == word; }

// These words can stand right before a call. FindCalls takes another identifier there for a type,
// so "return L(x)" is a call and "Text L(x)" a declaration.
bool IsKeyword(const std::string& w) {
    static const std::set<std::string> words{"return", "co_return", "co_yield", "co_await", "throw", "case",
                                             "else",   "do",        "new",      "delete",   "sizeof"};
    return words.count(w) > 0;
}

// Index of the bracket matching the opening one at `open`, or tokens.size().
size_t Matching(const Tokens& t, size_t open) {
    const std::string o = t[open].text;
    const std::string c = o == "(" ? ")" : o == "[" ? "]" : "}";
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind != Token::Punct) continue;
        if (t[i].text == o) ++depth;
        else if (t[i].text == c && --depth == 0) return i;
    }
    return t.size();
}

// The same search going backwards. t.size() stands for no match, so callers test the result
// against it before use.
size_t MatchingBack(const Tokens& t, size_t close) {
    const std::string c = t[close].text;
    const std::string o = c == ")" ? "(" : c == "]" ? "[" : "{";
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (t[i].kind != Token::Punct) continue;
        if (t[i].text == c) ++depth;
        else if (t[i].text == o && --depth == 0) return i;
    }
    return t.size();
}

struct Range {
    size_t begin, end;  // [begin, end)
    bool Empty() const { return begin >= end; }
};

// The top-level comma-separated parts of [begin, end).
std::vector<Range> SplitTop(const Tokens& t, Range r, const char* separator) {
    // There is one part more than there are separators at depth zero, so an empty range gives one
    // empty part. "a, f(b, c)" splits into a and f(b, c).
    std::vector<Range> parts;
    int depth = 0;
    size_t start = r.begin;
    for (size_t i = r.begin; i < r.end; ++i) {
        if (t[i].kind == Token::Punct) {
            const std::string& p = t[i].text;
            if (p == "(" || p == "[" || p == "{") ++depth;
            else if (p == ")" || p == "]" || p == "}") --depth;
            else if (depth == 0 && p == separator) {
                parts.push_back({start, i});
                start = i + 1;
            }
        }
    }
    parts.push_back({start, r.end});
    return parts;
}

std::string Spell(const Tokens& t, Range r) {
    std::string out;
    for (size_t i = r.begin; i < r.end; ++i) {
        if (!out.empty()) out += ' ';
        out += t[i].kind == Token::String ? "\"" + TableKey(t[i].text) + "\"" : t[i].text;
    }
    return out;
}

// What one key argument holds.
struct Analysis {
    std::vector<std::string> keys;
    std::string forwarded;  // a name the key comes through
    bool open = false;
};

// Adjacent literals form one string in C++, so a run of them is accepted here and put together by
// Joined. An empty range is refused.
bool AllStrings(const Tokens& t, Range r) {
    if (r.Empty()) return false;
    for (size_t i = r.begin; i < r.end; ++i)
        if (t[i].kind != Token::String) return false;
    return true;
}

std::string Joined(const Tokens& t, Range r) {
    std::string s;
    for (size_t i = r.begin; i < r.end; ++i) s += t[i].text;
    return s;
}

// Strips a pair only when the first bracket closes at the last token, so (a) + (b) stays whole and
// ((a)) becomes a.
Range Unwrap(const Tokens& t, Range r) {
    while (r.end - r.begin >= 2 && Is(t[r.begin], "(") && Matching(t, r.begin) == r.end - 1) r = {r.begin + 1, r.end - 1};
    return r;
}

// A name, or std::string(name) / std::string_view(name).
std::string NameIn(const Tokens& t, Range r) {
    if (r.end - r.begin == 1 && t[r.begin].kind == Token::Identifier) return t[r.begin].text;
    if (r.end - r.begin == 6 && IsWord(t[r.begin], "std") && Is(t[r.begin + 1], "::") &&
        (IsWord(t[r.begin + 2], "string") || IsWord(t[r.begin + 2], "string_view")) && Is(t[r.begin + 3], "(") &&
        t[r.begin + 4].kind == Token::Identifier && Is(t[r.begin + 5], ")"))
        return t[r.begin + 4].text;
    return {};
}

// A composite text carries its key before the first "|": "Level|5" gives Level. Text starting with
// "|" has no key and adds nothing.
void AddKey(Analysis& a, const std::string& text) {
    std::string key = TableKey(text.substr(0, text.find('|')));
    if (!key.empty()) a.keys.push_back(key);
}

Analysis Analyze(const Tokens& t, Range r) {
    Analysis a;
    r = Unwrap(t, r);
    if (r.Empty()) return a;
    // cond ? x : y -- both branches.
    std::vector<Range> question = SplitTop(t, r, "?");
    if (question.size() == 2) {
        std::vector<Range> branches = SplitTop(t, question[1], ":");
        if (branches.size() == 2) {
            for (Range b : branches) {
                Analysis part = Analyze(t, b);
                a.keys.insert(a.keys.end(), part.keys.begin(), part.keys.end());
                // Names in a branch aren't followed; such a branch marks the result open, beside
                // any keys already found.
                if (part.open || !part.forwarded.empty()) a.open = true;
            }
            return a;
        }
    }
    std::vector<Range> operands = SplitTop(t, r, "+");
    Range first = Unwrap(t, operands[0]);
    if (AllStrings(t, first)) {
        std::string text = Joined(t, first);
        // A text joined to data is a composite key only when the text ends in its "|".
        if (operands.size() == 1 || text.find('|') != std::string::npos) AddKey(a, text);
        else a.open = true;
        return a;
    }
    if (first.end - first.begin == 4 && IsWord(t[first.begin], "TextKey") && Is(t[first.begin + 1], "(") &&
        t[first.begin + 2].kind == Token::String && operands.size() == 1) {
        AddKey(a, t[first.begin + 2].text);
        return a;
    }
    std::string name = NameIn(t, first);
    // A name followed by a literal starting with "|" is still the key: key + "|5" forwards key,
    // while key + "5" is open.
    bool composite = operands.size() >= 2 && AllStrings(t, Unwrap(t, operands[1])) &&
                     Joined(t, Unwrap(t, operands[1])).rfind("|", 0) == 0;
    if (!name.empty() && (operands.size() == 1 || composite)) a.forwarded = name;
    else a.open = true;
    return a;
}

// A function the key of a call comes through.
struct Forwarder {
    std::string qualifier;  // "Ui", "PlayerInfoDialog", or empty
    std::string name;       // the name as called; a lambda's variable
    std::vector<std::string> pattern;  // tokens of the called name when it is not a plain name
    size_t argument = 0;
    bool anywhere = true;  // callers in every file, or only in `file`
    bool allowUnqualified = true;
    std::string file;
    // The file isn't part of this id, so Scan adds it for functions local to one file.
    std::string Id() const { return (qualifier.empty() ? "" : qualifier + "::") + name + "#" + std::to_string(argument); }
};

// The calls of `f` in `t` (the index of their opening parenthesis).
std::vector<size_t> FindCalls(const Tokens& t, const Forwarder& f) {
    std::vector<size_t> calls;
    const size_t n = f.pattern.size();
    for (size_t i = 0; i + n < t.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < n && match; ++k) match = t[i + k].text == f.pattern[k] && t[i + k].kind != Token::String;
        if (!match || !Is(t[i + n], "(")) continue;
        // The qualifiers written before the name.
        size_t b = i;
        std::string chain;
        // Builds the chain from the inside out: for A::B::Show( it becomes B, then A::B. It must
        // equal the qualifier in full. A call such as dialog->Show( has no chain and counts as
        // unqualified.
        while (b >= 2 && Is(t[b - 1], "::") && t[b - 2].kind == Token::Identifier) {
            chain = t[b - 2].text + (chain.empty() ? "" : "::" + chain);
            b -= 2;
        }
        if (b >= 1 && Is(t[b - 1], "::")) continue;  // ::name, a global of the same name
        if (chain.empty() ? !f.allowUnqualified : chain != f.qualifier) continue;
        // A declaration or a definition: a type before the name.
        if (b >= 1) {
            const Token& prev = t[b - 1];
            if (prev.kind == Token::Identifier && !IsKeyword(prev.text)) continue;
            if (Is(prev, "*") || Is(prev, "&") || Is(prev, "&&") || Is(prev, ">") || Is(prev, "~")) continue;
        }
        calls.push_back(i + n);
    }
    return calls;
}

// The innermost function around token `at` that has a parameter called `name`: the function's
// forwarder for it; false when there is none.
bool EnclosingForwarder(const Tokens& t, size_t at, const std::string& name, const std::string& path,
                        Forwarder& out) {
    // Each round moves s to the next enclosing brace, so a continue below means looking one block
    // further out.
    size_t s = at;
    while (true) {
        // The brace that opens the block holding `s`.
        int depth = 0;
        size_t j = s;
        bool found = false;
        while (j-- > 0) {
            if (Is(t[j], "}")) ++depth;
            else if (Is(t[j], "{")) {
                if (depth == 0) {
                    found = true;
                    break;
                }
                --depth;
            }
        }
        if (!found) return false;
        s = j;
        size_t k = j;
        while (k > 0 && (IsWord(t[k - 1], "const") || IsWord(t[k - 1], "override") || IsWord(t[k - 1], "noexcept") ||
                         IsWord(t[k - 1], "mutable") || IsWord(t[k - 1], "final")))
            --k;
        if (k == 0 || !Is(t[k - 1], ")")) continue;
        size_t open = MatchingBack(t, k - 1);
        if (open >= t.size() || open == 0) continue;
        Forwarder f;
        f.file = path;
        const Token& before = t[open - 1];
        // A lambda is followed when it is assigned to a name, as in auto add = [&](...) {. For an
        // unnamed one the search goes on outward, where an outer function may own the parameter.
        if (Is(before, "]")) {
            size_t lb = MatchingBack(t, open - 1);
            if (lb < 2 || lb >= t.size() || !Is(t[lb - 1], "=") || t[lb - 2].kind != Token::Identifier) continue;
            f.name = t[lb - 2].text;
            f.anywhere = false;
        } else if (before.kind == Token::Identifier) {
            static const std::set<std::string> control{"if", "for", "while", "switch", "catch"};
            if (control.count(before.text)) continue;
            f.name = before.text;
            bool qualified = open >= 3 && Is(t[open - 2], "::") && t[open - 3].kind == Token::Identifier;
            if (qualified) f.qualifier = t[open - 3].text;
            // A class's member or a function in a header may be called from any file.
            bool header = path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0;
            f.anywhere = qualified || header;
        } else {
            continue;
        }
        std::vector<Range> params = SplitTop(t, {open + 1, k - 1}, ",");
        for (size_t p = 0; p < params.size(); ++p) {
            Range r = params[p];
            for (size_t q = r.begin; q < r.end; ++q) {
                // Cuts off a default value so that the parameter's name is the last token: const
                // std::string& key = "" ends at key.
                if (Is(t[q], "=")) {
                    r.end = q;
                    break;
                }
            }
            if (r.end - r.begin < 2 || t[r.end - 1].kind != Token::Identifier || t[r.end - 1].text != name) continue;
            f.argument = p;
            f.pattern = {f.name};
            out = f;
            return true;
        }
    }
}

}  // namespace

// Files in mechanism are left out of both passes, though they are tokenized so that tokens and
// sources share indices.
Result Scan(const std::vector<Source>& sources, const std::set<std::string>& mechanism) {
    Result result;
    std::vector<Tokens> tokens;
    for (const Source& s : sources) tokens.push_back(Tokenize(s.text));

    std::deque<Forwarder> work;
    for (const KeyFunction& k : BaseKeyFunctions()) {
        Forwarder f;
        std::string name = k.name;
        size_t colon = name.find("::");
        if (colon != std::string::npos) {
            f.qualifier = name.substr(0, colon);
            name = name.substr(colon + 2);
            // L and LB are also found without their qualifier; the Ui functions need "Ui::" in
            // front.
            f.allowUnqualified = f.qualifier == "LanguageUtils";
        }
        f.name = name;
        for (const Token& tok : Tokenize(name)) f.pattern.push_back(tok.text);
        f.argument = k.argument;
        work.push_back(f);
    }
    std::set<std::string> seen;

    for (size_t fi = 0; fi < sources.size(); ++fi) {
        if (mechanism.count(sources[fi].path)) continue;
        const Tokens& t = tokens[fi];
        // Catches a TextKey literal wherever it stands, such as in a table or an assignment, and
        // not just as an argument of a known function.
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            if (IsWord(t[i], "TextKey") && Is(t[i + 1], "(") && t[i + 2].kind == Token::String && Is(t[i + 3], ")"))
                result.keys[TableKey(t[i + 2].text.substr(0, t[i + 2].text.find('|')))].insert(sources[fi].path + ":" + std::to_string(t[i].line));
        }
    }

    while (!work.empty()) {
        Forwarder f = work.front();
        work.pop_front();
        // Each function is handled once, which ends the loop even when functions pass a key to
        // themselves or each other. Local ones carry their file, so lambdas named add in two files
        // are both searched.
        if (!seen.insert(f.Id() + "@" + (f.anywhere ? "" : f.file)).second) continue;
        for (size_t fi = 0; fi < sources.size(); ++fi) {
            const Source& src = sources[fi];
            if (mechanism.count(src.path)) continue;
            if (!f.anywhere && src.path != f.file) continue;
            const Tokens& t = tokens[fi];
            for (size_t open : FindCalls(t, f)) {
                size_t close = Matching(t, open);
                if (close >= t.size()) continue;
                std::vector<Range> args = SplitTop(t, {open + 1, close}, ",");
                if (f.argument >= args.size() || args[f.argument].Empty()) continue;
                Analysis a = Analyze(t, args[f.argument]);
                const std::string where = src.path + ":" + std::to_string(t[open].line);
                for (const std::string& key : a.keys) result.keys[key].insert(where);
                Forwarder next;
                // A name that isn't a parameter of any enclosing function, such as a local
                // variable, can't be followed and falls to the open list.
                if (!a.forwarded.empty() && EnclosingForwarder(t, open, a.forwarded, src.path, next)) {
                    result.forwarders.insert(next.Id());
                    work.push_back(next);
                } else if (!a.forwarded.empty() || a.open) {
                    result.open.push_back({src.path, t[open].line, Spell(t, args[f.argument])});
                }
            }
        }
    }
    return result;
}

}  // namespace keyscan
