#include "rules/notation.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rules/fen.h"
#include "rules/move_gen.h"

namespace {

// Files count from the mover's own right: Red looks up the board from row 0, Blue down from row 9.
int FileNumber(PieceColor side, int x) { return side == PieceColor::Blue ? x + 1 : 9 - x; }
// How far up the board a row is for `side`: larger is further forward.
int Advance(PieceColor side, int y) { return side == PieceColor::Blue ? 9 - y : y; }

bool MovesStraight(PieceKind kind) {
    return kind == PieceKind::General || kind == PieceKind::Chariot || kind == PieceKind::Cannon ||
           kind == PieceKind::Soldier;
}

char WxfLetter(PieceKind kind) {
    switch (kind) {
        case PieceKind::General: return 'K';
        case PieceKind::Advisor: return 'A';
        case PieceKind::Elephant: return 'E';
        case PieceKind::Horse: return 'H';
        case PieceKind::Chariot: return 'R';
        case PieceKind::Cannon: return 'C';
        case PieceKind::Soldier: return 'P';
        case PieceKind::None: break;
    }
    return '?';
}

PieceKind KindOfWxfLetter(char c) {
    switch (c) {
        case 'K': return PieceKind::General;
        case 'A': return PieceKind::Advisor;
        case 'E': return PieceKind::Elephant;
        case 'H': return PieceKind::Horse;
        case 'R': return PieceKind::Chariot;
        case 'C': return PieceKind::Cannon;
        case 'P': return PieceKind::Soldier;
        default: return PieceKind::None;
    }
}

const char* ChineseName(PieceKind kind, PieceColor side) {
    const bool red = side != PieceColor::Blue;
    switch (kind) {
        case PieceKind::General: return red ? "帅" : "将";
        case PieceKind::Advisor: return red ? "仕" : "士";
        case PieceKind::Elephant: return red ? "相" : "象";
        case PieceKind::Horse: return "马";
        case PieceKind::Chariot: return "车";
        case PieceKind::Cannon: return "炮";
        case PieceKind::Soldier: return red ? "兵" : "卒";
        case PieceKind::None: break;
    }
    return "?";
}

constexpr std::array<const char*, 10> kChineseNumerals = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::array<const char*, 10> kFullWidthDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

// Red writes files and counts in Chinese numerals, Black in full-width digits.
std::string ChineseNumber(PieceColor side, int n) {
    if (n < 0 || n > 9) return "?";
    return side == PieceColor::Blue ? kFullWidthDigits[n] : kChineseNumerals[n];
}

// Everything the texts of one move are made of.
struct Described {
    PieceColor Side = PieceColor::Red;
    PieceKind Kind = PieceKind::None;    // the kind it moves as
    PieceKind Reveal = PieceKind::None;  // its true kind, when this move turns it face up
    int File = 0;                        // 1..9 from the mover's right
    int Index = 0;                       // among its kind on its file, 0 = the front one
    int Count = 1;                       // pieces of its kind on its file
    bool MultiFile = false;              // two or more files hold two or more of its kind
    bool Tandem = false;                 // the file is replaced by a mark
    char Op = '.';                       // '+' forward, '-' backward, '.' along the rank
    int Target = 0;                      // ranks moved, or the target file
    int32_t Move = 0;
};

// What every written form of a move keeps: the kind it moves as, the operator and its number.
struct Plain {
    PieceKind Kind = PieceKind::None;
    char Op = '.';   // '+' forward, '-' backward, '.' along the rank
    int Target = 0;  // ranks moved, or the target file
};

Plain PlainOf(PieceColor side, PieceKind kind, int32_t move) {
    const int fy = MoveFromY(move), tx = MoveToX(move), ty = MoveToY(move);
    Plain p;
    p.Kind = kind;
    if (ty == fy) {
        p.Op = '.';
        p.Target = FileNumber(side, tx);
    } else {
        p.Op = Advance(side, ty) > Advance(side, fy) ? '+' : '-';
        p.Target = MovesStraight(kind) ? std::abs(ty - fy) : FileNumber(side, tx);
    }
    return p;
}

PieceColor MoverSide(int32_t word) { return GetPieceColor(word) == PieceColor::Blue ? PieceColor::Blue : PieceColor::Red; }

// Calls f(move) for every legal move of `side` that the plain form `key` fits (a key kind of None
// fits every kind), squares in board order and targets in generation order, as LegalMoves lists
// them. Only the pieces and targets that fit are tried for the safety of the own general, which
// is what keeps reading a move cheap.
template <typename F>
void ForEachFittingMove(const Position& pos, PieceColor side, const Plain& key, F&& f) {
    Position after = pos;  // each fitting move is made here and taken back
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t word = pos.Cells[sq];
        if (word == 0 || GetPieceColor(word) != side) continue;
        const PieceKind kind = MovingKind(word);
        if (key.Kind != PieceKind::None && kind != key.Kind) continue;
        TargetList targets;
        GetPossibleMove(pos, word, targets);
        const int fx = sq % 9, fy = sq / 9;
        for (int32_t target : targets) {
            const int tx = TargetX(target), ty = TargetY(target);
            const int32_t move = MakeMove(fx, fy, tx, ty);
            const Plain p = PlainOf(side, kind, move);
            if (p.Op != key.Op || p.Target != key.Target) continue;
            const int to = Position::Index(tx, ty);
            after.Cells[sq] = 0;
            after.Cells[to] = SetPosition(word, tx, ty);
            const bool safe = !IsDanger(after, side);
            after.Cells[to] = pos.Cells[to];
            after.Cells[sq] = word;
            if (safe) f(move);
        }
    }
}

Described DescribeBasic(const Position& pos, int32_t move) {
    Described d;
    d.Move = move;
    const int fx = MoveFromX(move), fy = MoveFromY(move);
    const int32_t word = pos.At(fx, fy);
    d.Side = MoverSide(word);
    d.Kind = word ? MovingKind(word) : PieceKind::None;
    if (word && GetPieceHidden(word)) d.Reveal = KindOf(GetPieceType(word));
    d.File = FileNumber(d.Side, fx);
    std::array<int, 9> perFile{};
    int ahead = 0;  // pieces of the kind on the mover's file further forward than the mover
    const int own = Advance(d.Side, fy);
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t w = pos.Cells[sq];
        if (w == 0 || GetPieceColor(w) != GetPieceColor(word) || MovingKind(w) != d.Kind) continue;
        ++perFile[sq % 9];
        if (sq % 9 == fx && Advance(d.Side, sq / 9) > own) ++ahead;
    }
    d.Count = std::max(1, perFile[fx]);
    d.Index = perFile[fx] == 0 ? 0 : ahead;
    d.MultiFile = std::count_if(perFile.begin(), perFile.end(), [](int n) { return n >= 2; }) >= 2;
    const Plain p = PlainOf(d.Side, d.Kind, move);
    d.Op = p.Op;
    d.Target = p.Target;
    return d;
}

Described Describe(const Position& pos, int32_t move) {
    Described d = DescribeBasic(pos, move);
    if (d.Count < 2) return d;
    if (d.Kind != PieceKind::Advisor && d.Kind != PieceKind::Elephant) {
        d.Tandem = true;
        return d;
    }
    // Advisors and elephants are told apart by their direction, unless another one of the file
    // could make the very same move (the covered variant frees them of palace and river).
    ForEachFittingMove(pos, d.Side, {d.Kind, d.Op, d.Target}, [&](int32_t other) {
        if (MoveFromX(other) == MoveFromX(move) && MoveFromY(other) != MoveFromY(move)) d.Tandem = true;
    });
    return d;
}

// The soldiers' two-file marks name the file instead of the piece; other kinds in that spot
// (only the covered variant gets there) and crowds beyond the written marks fall back to ICCS.
bool NeedsIccs(const Described& d) {
    if (!d.Tandem) return false;
    if (d.MultiFile) return d.Kind != PieceKind::Soldier || d.Count > 3;
    return d.Count > 5;
}

std::string IccsText(const Described& d) {
    std::string s = ToIccs(d.Move);
    if (d.Reveal != PieceKind::None) s += std::string("=") + WxfLetter(d.Reveal);
    return s;
}

std::string WxfText(const Described& d) {
    if (NeedsIccs(d)) return IccsText(d);
    const char letter = WxfLetter(d.Kind);
    const char file = static_cast<char>('0' + d.File);
    const bool front = d.Index == 0, rear = d.Index == d.Count - 1;
    // The first two characters: what moves, and from where.
    char first = letter, second = file;
    if (!d.Tandem) {
    } else if (d.MultiFile) {
        first = file;
        second = front ? '+' : rear ? '-' : file;
    } else if (d.Count <= 3) {
        second = front ? '+' : rear ? '-' : file;
    } else if (front || rear) {
        first = second = front ? '+' : '-';
    } else {
        second = d.Index == 1 ? '+' : d.Index == d.Count - 2 ? '-' : file;
    }
    std::string s(1, first);
    s += second;
    s += d.Op;
    s += static_cast<char>('0' + d.Target);
    if (d.Reveal != PieceKind::None) s += std::string("=") + WxfLetter(d.Reveal);
    return s;
}

std::string ChineseText(const Described& d) {
    if (NeedsIccs(d)) return IccsText(d);
    const std::string name = ChineseName(d.Kind, d.Side);
    const bool front = d.Index == 0, rear = d.Index == d.Count - 1;
    const char* mark3 = front ? "前" : rear ? "后" : "中";
    std::string s;
    if (!d.Tandem) {
        s = name + ChineseNumber(d.Side, d.File);
    } else if (d.MultiFile) {
        s = mark3 + ChineseNumber(d.Side, d.File);
    } else if (d.Count <= 3) {
        s = mark3 + name;
    } else {
        s = kChineseNumerals[d.Index + 1] + name;
    }
    s += d.Op == '+' ? "进" : d.Op == '-' ? "退" : "平";
    s += ChineseNumber(d.Side, d.Target);
    if (d.Reveal != PieceKind::None) {
        s += '=';
        s += ChineseName(d.Reveal, d.Side);
    }
    return s;
}

std::string Text(const Described& d, Notation notation) {
    switch (notation) {
        case Notation::Wxf: return WxfText(d);
        case Notation::Chinese: return ChineseText(d);
        case Notation::Iccs: break;
    }
    return IccsText(d);
}

// ---- Reading ----------------------------------------------------------------------------------

// One UTF-8 code point from s at i (advancing i); 0xFFFD for a broken sequence.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || b >= 0xF8) return 0xFFFD;
    char32_t cp = b & (0x3F >> more);
    for (; more > 0; --more) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Chinese text folded to one ASCII letter a symbol: pieces as the WXF letters, 进退平 as + - .,
// 前中后 as f m b, every kind of digit as its ASCII digit. 0 for a character that has no place.
char FoldChinese(char32_t cp) {
    switch (cp) {
        case U'帅': case U'帥': case U'将': case U'將': return 'K';
        case U'仕': case U'士': return 'A';
        case U'相': case U'象': return 'E';
        case U'马': case U'馬': case U'傌': return 'H';
        case U'车': case U'車': case U'俥': return 'R';
        case U'炮': case U'砲': case U'包': return 'C';
        case U'兵': case U'卒': return 'P';
        case U'进': case U'進': return '+';
        case U'退': return '-';
        case U'平': return '.';
        case U'前': return 'f';
        case U'中': return 'm';
        case U'后': case U'後': return 'b';
        case U'一': return '1';
        case U'二': return '2';
        case U'三': return '3';
        case U'四': return '4';
        case U'五': return '5';
        case U'六': return '6';
        case U'七': return '7';
        case U'八': return '8';
        case U'九': return '9';
        default: break;
    }
    if (cp >= U'０' && cp <= U'９') return static_cast<char>('0' + (cp - U'０'));
    if (cp >= U'1' && cp <= U'9') return static_cast<char>(cp);
    if (cp == U'=' || cp == U'＝') return '=';
    return 0;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds the text to the shape of one notation; empty when a character has no place in it.
std::string Fold(std::string_view text, Notation notation) {
    std::string out;
    if (notation == Notation::Chinese) {
        size_t i = 0;
        while (i < text.size()) {
            const char32_t cp = NextCodePoint(text, i);
            if (cp == U' ' || cp == U'\t' || cp == U'　') continue;
            const char c = FoldChinese(cp);
            if (c == 0) return {};
            out += c;
        }
        return out;
    }
    for (char ch : text) {
        if (ch == ' ' || ch == '\t') continue;
        char c = Upper(ch);
        if (notation == Notation::Wxf) {
            if (c == 'N') c = 'H';
            if (c == 'B') c = 'E';
        }
        out += c;
    }
    if (notation == Notation::Wxf) {
        for (size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i] == '=' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '.';
        // "+C.5" is also written for "C+.5".
        if (out.size() >= 2 && (out[0] == '+' || out[0] == '-') && KindOfWxfLetter(out[1]) != PieceKind::None)
            std::swap(out[0], out[1]);
    } else {
        out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
        for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

// A folded text split into the move and the piece its reveal names (None without one). Trailing
// check and comment marks are dropped.
struct FoldedMove {
    std::string Move;
    char Reveal = 0;  // WXF letter
};

void DropMarks(std::string& s) {
    while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?')) s.pop_back();
}

FoldedMove SplitReveal(std::string folded, Notation notation) {
    FoldedMove f;
    DropMarks(folded);
    const size_t eq = folded.rfind('=');
    if (eq != std::string::npos && eq + 2 == folded.size()) {
        char letter = folded[eq + 1];
        if (notation == Notation::Iccs) letter = Upper(letter);
        if (letter == 'N') letter = 'H';
        if (letter == 'B') letter = 'E';
        f.Reveal = letter;
        folded.resize(eq);
        DropMarks(folded);
    }
    f.Move = std::move(folded);
    return f;
}

bool Digit(char c) { return c >= '1' && c <= '9'; }

bool WellFormed(const std::string& s, Notation notation) {
    if (notation == Notation::Iccs)
        return s.size() == 4 && s[0] >= 'a' && s[0] <= 'i' && s[1] >= '0' && s[1] <= '9' && s[2] >= 'a' &&
               s[2] <= 'i' && s[3] >= '0' && s[3] <= '9';
    if (s.size() != 4 || !Digit(s[3]) || (s[2] != '+' && s[2] != '-' && s[2] != '.')) return false;
    auto mark = [&](char c) {
        if (notation == Notation::Wxf) return c == '+' || c == '-';
        return c == 'f' || c == 'm' || c == 'b';
    };
    const bool piece0 = KindOfWxfLetter(s[0]) != PieceKind::None, piece1 = KindOfWxfLetter(s[1]) != PieceKind::None;
    return ((piece0 || mark(s[0]) || Digit(s[0])) && (Digit(s[1]) || mark(s[1]) || piece1));
}

std::string Quote(std::string_view text) {
    std::string q(1, '"');
    q.append(text);
    q += '"';
    return q;
}

const char* SideName(PieceColor side) { return side == PieceColor::Blue ? "Black" : "Red"; }

// The folded texts one legal move is also known by, beyond its own: without the tandem mark, and
// with the other ways of counting down a file.
std::vector<std::string> OtherSpellings(const Described& d, Notation notation) {
    std::vector<std::string> out;
    const char letter = WxfLetter(d.Kind);
    const std::string tail = std::string(1, d.Op) + static_cast<char>('0' + d.Target);
    out.push_back(std::string{letter, static_cast<char>('0' + d.File)} + tail);
    if (notation == Notation::Chinese && d.Count >= 2) {
        out.push_back(std::string{static_cast<char>('0' + d.Index + 1), letter} + tail);
        const bool front = d.Index == 0, rear = d.Index == d.Count - 1;
        if (front || rear) out.push_back(std::string{front ? 'f' : 'b', letter} + tail);
        if (d.Count == 3 && d.Index == 1) out.push_back(std::string{'m', letter} + tail);
    }
    return out;
}

}  // namespace

std::string_view NotationName(Notation notation) {
    switch (notation) {
        case Notation::Wxf: return "WXF";
        case Notation::Chinese: return "Chinese";
        case Notation::Iccs: break;
    }
    return "ICCS";
}

std::optional<Notation> NotationFromName(std::string_view name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "iccs") return Notation::Iccs;
    if (lower == "wxf") return Notation::Wxf;
    if (lower == "chinese") return Notation::Chinese;
    return std::nullopt;
}

Notation DetectNotation(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) continue;
        // Full-width letters and digits are still WXF or ICCS.
        const std::string folded = FoldFullWidth(text);
        if (folded.size() == text.size()) return Notation::Chinese;
        return DetectNotation(folded);
    }
    const FoldedMove f = SplitReveal(Fold(text, Notation::Iccs), Notation::Iccs);
    return WellFormed(f.Move, Notation::Iccs) ? Notation::Iccs : Notation::Wxf;
}

std::string FormatMove(const Position& pos, int32_t move, Notation notation) {
    if (notation == Notation::Iccs) return IccsText(DescribeBasic(pos, move));
    return Text(Describe(pos, move), notation);
}

std::string FoldFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // U+FF01..U+FF5E are EF BC 81..EF BC BF and EF BD 80..EF BD 9E; U+3000 is E3 80 80.
        if (b == 0xEF && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
            const int cp = ((b1 & 0x3F) << 6) | (b2 & 0x3F);  // the low 12 bits of U+Fxxx
            if ((b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) || (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E)) {
                out += static_cast<char>(cp - 0xF01 + 0x21);
                i += 3;
                continue;
            }
        }
        if (b == 0xE3 && i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\x80') {
            out += ' ';
            i += 3;
            continue;
        }
        out += text[i++];
    }
    return out;
}

namespace {

// Reading, with the candidates for a written text coming from `forEach(key, f)`: every legal move
// that fits the plain form `key`.
template <typename ForEach>
ParsedMove Parse(const Position& pos, PieceColor side, std::string_view written, ForEach&& forEach) {
    ParsedMove result;
    const std::string text = FoldFullWidth(written);
    const Notation notation = DetectNotation(text);
    const FoldedMove folded = SplitReveal(Fold(text, notation), notation);
    if (!WellFormed(folded.Move, notation)) {
        result.Error = Quote(written) + " is not a move in " + std::string(NotationName(notation)) + " notation";
        return result;
    }
    std::vector<Described> candidates;
    const std::string& s = folded.Move;
    if (notation == Notation::Iccs) {
        const int32_t move = MakeMove(s[0] - 'a', s[1] - '0', s[2] - 'a', s[3] - '0');
        const int32_t word = pos.At(MoveFromX(move), MoveFromY(move));
        const Plain key = PlainOf(MoverSide(word), MovingKind(word), move);
        if (word && GetPieceColor(word) == side) {
            forEach(key, [&](int32_t m) {
                if (m == move) candidates.push_back(DescribeBasic(pos, move));
            });
        }
    } else {
        // The written kind, when a piece letter shows; its operator and number always do.
        PieceKind kind = KindOfWxfLetter(s[0]);
        if (kind == PieceKind::None) kind = KindOfWxfLetter(s[1]);
        std::vector<Described> all;
        forEach(Plain{kind, s[2], s[3] - '0'}, [&](int32_t m) { all.push_back(Describe(pos, m)); });
        for (const Described& d : all) {
            const std::string own = Text(d, notation);
            if (SplitReveal(Fold(own, DetectNotation(own)), notation).Move == s) candidates.push_back(d);
        }
        if (candidates.empty()) {
            for (const Described& d : all) {
                const std::vector<std::string> other = OtherSpellings(d, notation);
                if (std::find(other.begin(), other.end(), s) != other.end()) candidates.push_back(d);
            }
        }
    }
    if (candidates.empty()) {
        result.Error = "no legal move of " + std::string(SideName(side)) + " matches " + Quote(written);
        return result;
    }
    if (candidates.size() > 1) {
        result.Error = Quote(written) + " is ambiguous:";
        for (size_t i = 0; i < candidates.size(); ++i)
            result.Error += (i ? " or " : " ") + Text(candidates[i], notation);
        return result;
    }
    const Described& d = candidates.front();
    if (folded.Reveal != 0) {
        if (d.Reveal == PieceKind::None) {
            result.Error = Quote(written) + " reveals a piece, but the piece that moves is face up";
            return result;
        }
        if (KindOfWxfLetter(folded.Reveal) != d.Reveal) {
            result.Error = Quote(written) + " reveals " + folded.Reveal + ", but the face-down piece is " +
                           WxfLetter(d.Reveal);
            return result;
        }
    }
    result.Move = d.Move;
    return result;
}

}  // namespace

ParsedMove ParseMove(const Position& pos, PieceColor side, std::string_view text) {
    return Parse(pos, side, text, [&](const Plain& key, auto&& f) { ForEachFittingMove(pos, side, key, f); });
}

ParsedMove ParseMove(const Position& pos, PieceColor side, std::string_view text, const std::vector<int32_t>& legal) {
    return Parse(pos, side, text, [&](const Plain& key, auto&& f) {
        for (int32_t m : legal) {
            const int32_t word = pos.At(MoveFromX(m), MoveFromY(m));
            const PieceKind kind = word ? MovingKind(word) : PieceKind::None;
            if (key.Kind != PieceKind::None && kind != key.Kind) continue;
            const Plain p = PlainOf(MoverSide(word), kind, m);
            if (p.Op == key.Op && p.Target == key.Target) f(m);
        }
    });
}
