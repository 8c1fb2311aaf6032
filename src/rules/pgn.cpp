/*
 * Turns Xiangqi games into PGN text and back, and builds a game from a finished match. Writing
 * replays the moves from the start position, since each move is worded from the position it is
 * played in, and wraps the result into lines. Reading goes through one reader that takes a byte at
 * a time and hands out one game per call: tags first, then movetext, with each move parsed against
 * the position reached so far. The first fault in a game is kept and the rest of that game is only
 * skipped, so the reader stands at the next game afterwards. Both directions share the move
 * numbering and the result words.
 */
#include "rules/pgn.h"

#include <sstream>

#include "rules/fen.h"
#include "rules/move_gen.h"

namespace {

// Bounds on what one game may hold, so that no input makes the reader grow without end.
constexpr size_t kMaxTags = 64;
// In bytes, for a tag's name and its value alike: a longer name is cut, a longer value makes the
// game an error.
constexpr size_t kMaxTagText = 1024;
// In bytes. A braced comment beyond this is an error, a ";" comment is just cut.
constexpr size_t kMaxComment = 16 * 1024;
constexpr size_t kMaxToken = 64;
// Counts the moves of both sides, so 2000 is a thousand each.
constexpr size_t kMaxPlies = 2000;
constexpr size_t kFirstLineText = 120;
constexpr size_t kLineWidth = 80;

bool IsResult(std::string_view t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "12." and "12..." are move numbers; "1.C2.5" is a number glued to a move. A token whose digits
// and dot are followed by a digit ("33.4") is a WXF move of tandem soldiers, not a number.
std::string_view StripMoveNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == 0 || i == t.size() || t[i] != '.') return t;
    size_t j = i;
    while (j < t.size() && t[j] == '.') ++j;
    // Nothing after the dots: the empty view tells the caller that the token held no move.
    if (j == t.size()) return {};
    if (IsDigit(t[j])) return t;
    return t.substr(j);
}

// `ply` counts from 0. With Red first, plies 0 and 1 are move 1 and ply 2 is move 2. With Blue
// first, ply 0 is move 1 on its own, and plies 1 and 2 are both move 2.
int MoveNumberOf(size_t ply, PieceColor first) {
    return static_cast<int>(first == PieceColor::Blue ? (ply + 1) / 2 + 1 : ply / 2 + 1);
}

// The backslashes put in here are taken out again by ReadTag. Line breaks become spaces because
// ReadTag takes a line break inside a value as a value that was never closed.
std::string EscapeTag(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == '"') out += '\\';
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

// Columns of a line: Chinese characters and full-width digits (the code points of three UTF-8
// bytes and more) take two.
size_t Width(std::string_view s) {
    size_t n = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Only a character's first byte counts; the continuation bytes (0x80 to 0xBF) add nothing,
        // so a three-byte character comes to 2.
        if (c < 0x80) n += 1;
        else if (c >= 0xE0) n += 2;
    }
    return n;
}

std::string CommentToken(std::string_view text) {
    std::string out = "{";
    for (char c : text) out += c == '}' ? ')' : c;  // PGN has no escape for a closing brace
    return out + "}";
}

// Joins with a single space and leaves `to` alone for an empty text. It builds the wrapped lines
// of WritePgn and also merges several comments on one move into one.
void Append(std::string& to, const std::string& text) {
    if (text.empty()) return;
    if (!to.empty()) to += ' ';
    to += text;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

const char* SideWord(PieceColor side) { return side == PieceColor::Blue ? "Black" : "Red"; }

}  // namespace

// The first tag of that name wins when a file repeats it. The pointer goes into Tags, so adding or
// removing tags can leave it dangling.
const std::string* PgnGame::Tag(std::string_view name) const {
    for (const PgnTag& t : Tags)
        if (t.Name == name) return &t.Value;
    return nullptr;
}

void PgnGame::SetTag(std::string_view name, std::string value) {
    for (PgnTag& t : Tags) {
        if (t.Name == name) {
            t.Value = std::move(value);
            return;
        }
    }
    Tags.push_back({std::string(name), std::move(value)});
}

// Replays on a copy of Start, so the game is untouched. The moves are applied without a legality
// check.
Position PgnGame::PositionAfter(size_t plies, PieceColor* toMove) const {
    Position pos = Start;
    PieceColor side = FirstToMove;
    for (size_t i = 0; i < plies && i < Moves.size(); ++i) {
        ApplyMove(pos, Moves[i].Move);
        side = Opposite(side);
    }
    if (toMove) *toMove = side;
    return pos;
}

std::string WritePgn(const PgnGame& game) {
    std::string out;
    bool wroteFormat = false;
    for (const PgnTag& t : game.Tags) {
        // The Format tag's stored value is ignored and the name of game.Format written instead, so
        // the tag matches the notation the moves are written in below.
        const bool format = t.Name == "Format";
        wroteFormat = wroteFormat || format;
        out += "[" + t.Name + " \"" + EscapeTag(format ? std::string(NotationName(game.Format)) : t.Value) + "\"]\n";
    }
    if (!wroteFormat) out += "[Format \"" + std::string(NotationName(game.Format)) + "\"]\n";
    out += '\n';

    // Units that stay on one line: a comment, or a move with its number.
    std::vector<std::string> units;
    if (!game.Opening.empty()) units.push_back(CommentToken(game.Opening));
    Position pos = game.Start;
    PieceColor side = game.FirstToMove;
    bool numberBlack = true;  // Black's move needs "N..." at the start and after a comment
    for (size_t i = 0; i < game.Moves.size(); ++i) {
        const PgnMove& m = game.Moves[i];
        std::string unit;
        const std::string number = std::to_string(MoveNumberOf(i, game.FirstToMove));
        // With Red first this gives "1. " and then a bare move for Black; with Black first it
        // gives "1... ".
        if (side != PieceColor::Blue) unit = number + ". ";
        else if (numberBlack) unit = number + "... ";
        // Must come before ApplyMove: the move is worded from the position it is played in.
        unit += FormatMove(pos, m.Move, game.Format);
        units.push_back(std::move(unit));
        ApplyMove(pos, m.Move);
        // Set after each move but looked at only for Black's, so what counts is whether Red's move
        // just before had a comment.
        numberBlack = !m.Comment.empty();
        if (!m.Comment.empty()) units.push_back(CommentToken(m.Comment));
        side = Opposite(side);
    }
    // The movetext needs a closing result, as that is the token by which the reader knows the game
    // is over.
    units.push_back(game.Result.empty() ? "*" : game.Result);
    std::string line;
    for (const std::string& u : units) {
        // The 1 is the space Append will add. A unit wider than the limit is not split: it gets a
        // line to itself, and the test for an empty line keeps a blank line from being written
        // before it.
        if (!line.empty() && Width(line) + 1 + Width(u) > kLineWidth) {
            out += line + "\n";
            line.clear();
        }
        Append(line, u);
    }
    out += line + "\n";
    return out;
}

std::string WritePgn(const std::vector<PgnGame>& games) {
    std::string out;
    for (size_t i = 0; i < games.size(); ++i) {
        if (i) out += '\n';
        out += WritePgn(games[i]);
    }
    return out;
}

// Unfinished outranks Winner, and no winner in a finished game means a draw.
std::string PgnResult(const PgnHeader& header) {
    if (header.Unfinished) return "*";
    if (header.Winner == PieceColor::Red) return "1-0";
    if (header.Winner == PieceColor::Blue) return "0-1";
    return "1/2-1/2";
}

PgnGame MakePgnGame(const PgnHeader& header, const Position& start, PieceColor firstToMove,
                    const std::vector<int32_t>& moves, Notation notation) {
    PgnGame game;
    game.Result = PgnResult(header);
    game.Tags = {{"Event", header.Event}, {"Site", header.Site},   {"Date", header.Date},
                 {"Round", header.Round}, {"Red", header.Red},     {"Black", header.Black},
                 {"Result", game.Result}};
    // A standard deal with Black to move also needs the FEN, since only the FEN carries the side
    // to move.
    if (start != StartPosition(false, false) || firstToMove != PieceColor::Red) {
        game.Tags.push_back({"SetUp", "1"});
        game.Tags.push_back({"FEN", ToFen(start, firstToMove)});
    }
    game.Tags.push_back({"Format", std::string(NotationName(notation))});
    game.Format = notation;
    game.Start = start;
    game.FirstToMove = firstToMove;
    for (int32_t m : moves) game.Moves.push_back({m, {}});
    return game;
}

std::optional<PgnGame> PgnGameOfMatch(const PgnMatch& match, PgnHeader header, Notation notation,
                                      std::string* error) {
    // If Seat2 is not Red, Seat1 is taken as Red whatever its colour says, so the two names always
    // go to different sides. Both are references to the seats themselves, which is why the next
    // line can compare addresses.
    const PgnMatchSeat& red = match.Seat2.Color == PieceColor::Red ? match.Seat2 : match.Seat1;
    const PgnMatchSeat& black = &red == &match.Seat1 ? match.Seat2 : match.Seat1;
    if (header.Event == "?") header.Event = match.IsTovik ? "Dark Chess" : "Chinese Chess";
    header.Red = red.Name;
    header.Black = black.Name;
    // Whatever result the caller left in the header is dropped; only the match's WinnerId decides.
    // An id of 0 leaves a draw, and an id of neither seat gives "*".
    header.Winner = PieceColor::None;
    header.Unfinished = false;
    if (match.WinnerId != 0) {
        if (match.WinnerId == red.Id) header.Winner = PieceColor::Red;
        else if (match.WinnerId == black.Id) header.Winner = PieceColor::Blue;
        else header.Unfinished = true;
    }
    const Position start = TableStart(match.IsTovik, match.StartWords);
    // Checked before the game is built, because MakePgnGame and WritePgn apply moves without
    // looking at their legality.
    if (const std::optional<size_t> bad = FirstIllegalMove(start, PieceColor::Red, match.Moves)) {
        if (error)
            *error = "move " + std::to_string(*bad + 1) + " of the record (" + ToIccs(match.Moves[*bad]) +
                     ") is not legal where it is played";
        return std::nullopt;
    }
    return MakePgnGame(header, start, PieceColor::Red, match.Moves, notation);
}

std::optional<size_t> FirstIllegalMove(const Position& start, PieceColor firstToMove, const std::vector<int32_t>& moves) {
    Position pos = start;
    PieceColor side = firstToMove;
    for (size_t i = 0; i < moves.size(); ++i) {
        const int32_t m = moves[i];
        const int fx = MoveFromX(m), fy = MoveFromY(m);
        // The colour test is needed beside IsLegalMove, which is not told whose turn it is. It
        // also turns down an empty square, whose colour is None.
        if (GetPieceColor(pos.At(fx, fy)) != side || !IsLegalMove(pos, fx, fy, MoveToX(m), MoveToY(m))) return i;
        ApplyMove(pos, m);
        side = Opposite(side);
    }
    return std::nullopt;
}

std::string PgnError::What() const {
    std::string out = "game " + std::to_string(Game);
    if (MoveNumber > 0) out += ", move " + std::to_string(MoveNumber) + " (" + SideWord(Side) + ")";
    return out + ": " + Message;
}

// ---- Reading ----------------------------------------------------------------------------------

// The stream's buffer is read directly: a stream's own get and peek cost a guard object a byte.
PgnReader::PgnReader(std::istream& in) : mIn(*in.rdbuf()) {}

// Takes bytes given back in mBack before those of the stream. Everything consumed must pass
// through here, as this is where the line count, the line-start flag and the text of the game's
// first line are kept up. The casts to unsigned char keep a byte such as 0xFF from looking like
// EOF.
int PgnReader::Get() {
    const int c = mBackAt < mBack.size() ? static_cast<unsigned char>(mBack[mBackAt++]) : mIn.sbumpc();
    if (c == EOF) return c;
    mAtLineStart = c == '\n';
    if (c == '\n') {
        ++mLine;
        mTakingFirstLine = false;
    } else if (mTakingFirstLine) {
        // Cut at a character's first byte, never inside one.
        if (mFirstLine.size() >= kFirstLineText && (c & 0xC0) != 0x80) {
            // With 119 bytes held, a three-byte character still goes in whole, making 122; the
            // first byte of the next one brings the dots.
            mFirstLine += "...";
            mTakingFirstLine = false;
        } else if (c != '\r') {
            mFirstLine += static_cast<char>(c);
        }
    }
    return c;
}

int PgnReader::Peek() { return mBackAt < mBack.size() ? static_cast<unsigned char>(mBack[mBackAt]) : mIn.sgetc(); }

void PgnReader::SkipSpace() {
    while (true) {
        const int c = Peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return;
        Get();
    }
}

// Consumes the line break too, so reading goes on at the start of the next line.
void PgnReader::SkipLine() {
    for (int c = Get(); c != EOF && c != '\n'; c = Get()) {
    }
}

// Called with '[' as the next character. On failure `error` is set and the reader has moved past
// what it read, so the caller can simply carry on.
bool PgnReader::ReadTag(PgnTag& tag, std::string& error) {
    Get();  // '['
    SkipSpace();
    while (true) {
        const int c = Peek();
        if (c == EOF || c == ' ' || c == '\t' || c == '"' || c == ']' || c == '\n') break;
        if (tag.Name.size() < kMaxTagText) tag.Name += static_cast<char>(c);
        Get();
    }
    SkipSpace();
    if (tag.Name.empty() || Peek() != '"') {
        error = "a tag needs a name and a quoted value";
        SkipLine();
        return false;
    }
    Get();
    bool tooLong = false;
    while (true) {
        int c = Get();
        // The line break is already consumed, so an unclosed value costs its own line and not the
        // tags after it.
        if (c == EOF || c == '\n') {
            error = "the value of tag " + tag.Name + " is not closed";
            return false;
        }
        if (c == '"') break;
        if (c == '\\') {
            c = Get();
            // The next Get meets the end again and reports the unclosed value.
            if (c == EOF) continue;
        }
        // An overlong value is still read to its closing quote, and the error comes only after the
        // ']', so that its remainder is not taken for movetext.
        if (tag.Value.size() < kMaxTagText) tag.Value += static_cast<char>(c);
        else tooLong = true;
    }
    while (Peek() == ' ' || Peek() == '\t') Get();
    if (Peek() != ']') {
        // Quotes left bare inside the value ([Event "the "Open" cup"]): the value runs to the last
        // quote before a ']' on the line, and what follows that ']' is read again.
        std::string rest;
        // Stops short of the line break, so putting text back never counts a line twice.
        for (int c = Peek(); c != EOF && c != '\n' && rest.size() < 4 * kMaxTagText; c = Peek()) {
            rest += static_cast<char>(c);
            Get();
        }
        size_t close = std::string::npos;
        // For [Event "the "Open" cup"] the value so far is `the ` and `rest` is `Open" cup"]`. The
        // quote at 4 is followed by `c`, the one at 9 by ']', so `close` is 9 and the value
        // becomes `the "Open" cup`.
        for (size_t q = rest.find('"'); q != std::string::npos && close == std::string::npos; q = rest.find('"', q + 1)) {
            const size_t next = rest.find_first_not_of(" \t", q + 1);
            if (next != std::string::npos && rest[next] == ']') close = q;
        }
        if (close == std::string::npos) {
            error = "tag " + tag.Name + " is not closed by ']'";
            SkipLine();
            return false;
        }
        // The quote that the first loop took for the closing one belongs to the value.
        tag.Value += '"';
        tag.Value.append(rest, 0, close);
        if (tag.Value.size() > kMaxTagText) tooLong = true;
        // The part of mBack already read goes first, then the new remainder is put ahead of what
        // is still unread, which keeps the text in order.
        mBack.erase(0, mBackAt);
        mBack.insert(0, rest.substr(rest.find(']', close) + 1));
        mBackAt = 0;
        mWarnings.push_back("tag " + tag.Name + " has bare quotes inside its value; read up to the last quote before ']'");
    } else {
        Get();
    }
    if (tooLong) {
        error = "the value of tag " + tag.Name + " is too long";
        return false;
    }
    return true;
}

// Called with '{' next. Comments do not nest: the first '}' closes. An overlong one is read to its
// end all the same, with `text` holding the part that fits.
bool PgnReader::ReadComment(std::string& text, std::string& error) {
    Get();  // '{'
    bool tooLong = false;
    while (true) {
        const int c = Get();
        if (c == EOF) {
            error = "a comment is not closed by '}'";
            return false;
        }
        if (c == '}') break;
        if (text.size() < kMaxComment) text += static_cast<char>(c);
        else tooLong = true;
    }
    if (tooLong) error = "a comment is too long";
    return !tooLong;
}

// Called with '(' next, which brings the depth to 1; the ')' that brings it back to 0 ends the
// variation, nested ones included. Braced comments are stepped over so that parentheses in them
// are not counted.
void PgnReader::SkipVariation() {
    int depth = 0;
    while (true) {
        const int c = Get();
        if (c == EOF) return;
        if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return;
        else if (c == '{') {
            for (int d = Get(); d != EOF && d != '}'; d = Get()) {
            }
        }
    }
}

std::string PgnReader::ReadToken() {
    std::string token;
    while (true) {
        const int c = Peek();
        if (c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' || c == '(' ||
            c == ')' || c == '[' || c == ']' || c == ';')
            break;
        // Bytes past the limit are consumed but dropped, so the tail of an overlong token does not
        // come back as another token.
        if (token.size() < kMaxToken) token += static_cast<char>(c);
        Get();
        // The ideographic space (E3 80 80) of Chinese-language files also ends a token.
        if (token.size() >= 3 && token.compare(token.size() - 3, 3, "\xE3\x80\x80") == 0) {
            token.resize(token.size() - 3);
            // A leading ideographic space leaves the token empty and reading goes on; one after
            // text ends the token. The result can still be empty, which Next passes over.
            if (!token.empty()) break;
        }
    }
    return token;
}

// Reads tags until the first movetext, then moves until a result, the next game's '[' or the end
// of input. On Error `game` holds what was read before and after the fault was met, moves only up
// to it.
PgnReader::Status PgnReader::Next(PgnGame& game, PgnError& error) {
    game = PgnGame{};
    error = PgnError{};
    mWarnings.clear();
    SkipSpace();
    mFirstLine.clear();
    // Tested before the game count goes up, so trailing white space is not a game.
    if (Peek() == EOF) return Status::End;
    error.Game = ++mGame;
    mGameLine = mLine;
    mTakingFirstLine = true;

    std::string fault;  // the first fault; the rest of the game is then only skipped
    auto failAt = [&](std::string message) {
        if (fault.empty()) fault = std::move(message);
    };
    bool inMoves = false, started = false, resultSeen = false;
    Position pos;
    PieceColor side = PieceColor::Red;
    // The tags are complete once the movetext begins: the start and the notation follow from them.
    auto begin = [&] {
        // Runs once per game however often it is called: at the first movetext, or after the loop
        // for a game of tags alone.
        if (started) return;
        started = true;
        if (const std::string* fen = game.Tag("FEN")) {
            std::string why;
            if (const std::optional<FenPosition> f = ParseFen(*fen, &why)) {
                game.Start = f->Pos;
                game.FirstToMove = f->SideToMove;
            } else {
                failAt("bad FEN: " + why);
            }
        }
        if (const std::string* format = game.Tag("Format")) {
            // The tag only sets game.Format; ParseMove is not given it, so moves in another
            // notation can still be read.
            if (const std::optional<Notation> n = NotationFromName(*format)) game.Format = *n;
            else failAt("unknown Format \"" + *format + "\" (ICCS, WXF or Chinese)");
        }
        pos = game.Start;
        side = game.FirstToMove;
    };
    auto attach = [&](const std::string& text) {
        if (game.Moves.empty()) Append(game.Opening, text);
        else Append(game.Moves.back().Comment, text);
    };

    while (true) {
        SkipSpace();
        const int c = Peek();
        if (c == EOF) break;
        if (c == '[') {
            // The '[' is only peeked at and stays for the next call. This is how a game without a
            // result ends.
            if (inMoves) break;  // the next game's tags
            PgnTag tag;
            std::string why;
            if (!ReadTag(tag, why)) failAt(why);
            else if (game.Tags.size() >= kMaxTags) failAt("too many tags");
            else game.Tags.push_back(std::move(tag));
            continue;
        }
        // Only in a line's first column; SkipSpace clears the flag when it passes an indent.
        if (c == '%' && mAtLineStart) {
            SkipLine();
            continue;
        }
        inMoves = true;
        begin();
        if (c == '{') {
            std::string text, why;
            if (!ReadComment(text, why)) failAt(why);
            attach(text);
            continue;
        }
        if (c == ';') {
            Get();
            std::string text;
            for (int d = Get(); d != EOF && d != '\n'; d = Get())
                if (text.size() < kMaxComment) text += static_cast<char>(d);
            attach(Trim(text));
            continue;
        }
        if (c == '(') {
            SkipVariation();
            continue;
        }
        if (c == ')' || c == '}' || c == ']') {
            // Must be consumed, or the loop would meet the same character forever.
            Get();
            failAt(std::string("unexpected '") + static_cast<char>(c) + "'");
            continue;
        }
        // Full-width letters, digits and signs ("１．Ｃ２＝５") read as their ASCII selves.
        const std::string token = FoldFullWidth(ReadToken());
        if (token.empty() || token[0] == '$') continue;  // a NAG
        // Looked for even after a fault, since the result marks where the skipped game ends.
        if (IsResult(token)) {
            game.Result = token;
            resultSeen = true;
            break;
        }
        // A view into `token`, valid only as long as that string lives.
        const std::string_view moveText = StripMoveNumber(token);
        if (moveText.empty() || !fault.empty()) continue;
        if (game.Moves.size() >= kMaxPlies) {
            failAt("more than " + std::to_string(kMaxPlies) + " moves");
            continue;
        }
        const ParsedMove parsed = ParseMove(pos, side, moveText);
        if (!parsed.Ok()) {
            // Counts the move that failed: after 27 moves with Red first, 27 / 2 + 1 is 14,
            // Black's move.
            error.MoveNumber = MoveNumberOf(game.Moves.size(), game.FirstToMove);
            error.Side = side;
            error.MoveText = std::string(moveText);
            failAt(parsed.Error);
            continue;
        }
        // Keeps `pos` and `side` in step with the moves read, as the next token is parsed against
        // them.
        ApplyMove(pos, parsed.Move);
        game.Moves.push_back({parsed.Move, {}});
        side = Opposite(side);
    }
    begin();
    if (!resultSeen) {
        // Without a result in the movetext the Result tag stands in, provided it is one of the
        // four result words.
        const std::string* tagged = game.Tag("Result");
        game.Result = tagged && IsResult(*tagged) ? *tagged : "*";
    }
    if (!fault.empty()) {
        error.Message = fault;
        return Status::Error;
    }
    return Status::Game;
}

std::vector<PgnGame> ReadPgn(std::string_view text, PgnError* error) {
    std::istringstream in{std::string(text)};
    PgnReader reader(in);
    std::vector<PgnGame> games;
    PgnGame game;
    PgnError fault;
    while (true) {
        const PgnReader::Status s = reader.Next(game, fault);
        if (s == PgnReader::Status::End) break;
        if (s == PgnReader::Status::Game) {
            // Moving out is fine here, as Next assigns a fresh game before it reads.
            games.push_back(std::move(game));
        } else if (error) {
            *error = fault;
            // The games read before the bad one are still returned.
            break;
        }
    }
    return games;
}
