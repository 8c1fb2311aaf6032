// pavoro-record [--to NOTATION] [--check | --fen PLY | --moves] [--game N] [--encoding E] [FILE]
//
// Reads a PGN file (any number of games, any notation, UTF-8, GB18030 or Big5) or a match record
// in the server's JSON form, and by default writes it back as PGN in NOTATION (ICCS, WXF or
// Chinese; default: each game's own, ICCS for a match record). A game that cannot be read costs
// only itself: the others are written, and the refused ones are listed on stderr. --check reads
// every game and names the first fault of each; --fen prints the FEN after PLY moves (0 = the
// start, "end" = after the last) of game N (default 1); --moves prints game N's moves one a line.
// FILE "-" or none reads standard input. Exit status: 0 done, 1 the input holds a fault (named on
// stderr: game, move and why), 2 usage or a file that cannot be opened.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "record_text.h"
#include "rules/fen.h"
#include "rules/pgn.h"
#include "rules/review/match_pgn.h"

namespace {

enum class Mode { Convert, Check, Fen, Moves };

struct Options {
    Mode What = Mode::Convert;
    std::optional<Notation> To;
    long Ply = -1;  // -1: after the last move
    long Game = 1;
    std::string File = "-";
    std::optional<TextEncoding> Encoding;  // detected when unset
};

int Usage() {
    std::fprintf(stderr,
                 "usage: pavoro-record [--to iccs|wxf|chinese] [--check | --fen PLY|end | --moves] [--game N] "
                 "[--encoding utf-8|gb18030|big5] [FILE|-]\n");
    return 2;
}

bool Number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= 0;
}

std::optional<Options> ParseArgs(int argc, char** argv) {
    Options o;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--to" && hasValue) {
            o.To = NotationFromName(argv[++i]);
            if (!o.To) return std::nullopt;
        } else if (a == "--check") {
            o.What = Mode::Check;
        } else if (a == "--moves") {
            o.What = Mode::Moves;
        } else if (a == "--fen" && hasValue) {
            o.What = Mode::Fen;
            const std::string v = argv[++i];
            if (v != "end" && !Number(v.c_str(), o.Ply)) return std::nullopt;
        } else if (a == "--encoding" && hasValue) {
            o.Encoding = EncodingFromName(argv[++i]);
            if (!o.Encoding) return std::nullopt;
        } else if (a == "--game" && hasValue) {
            if (!Number(argv[++i], o.Game) || o.Game < 1) return std::nullopt;
        } else if ((a.empty() || a[0] != '-' || a == "-") && !haveFile) {
            o.File = a;
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// Does what the options ask with one game; false when the asked-for thing is not there.
bool Emit(const Options& o, PgnGame& game, bool first) {
    if (o.To) game.Format = *o.To;
    switch (o.What) {
        case Mode::Convert:
            std::cout << (first ? "" : "\n") << WritePgn(game);
            return true;
        case Mode::Moves: {
            Position pos = game.Start;
            for (const PgnMove& m : game.Moves) {
                std::cout << FormatMove(pos, m.Move, game.Format) << "\n";
                ApplyMove(pos, m.Move);
            }
            return true;
        }
        case Mode::Fen: {
            if (o.Ply > static_cast<long>(game.Moves.size())) {
                std::fprintf(stderr, "the game has %zu moves\n", game.Moves.size());
                return false;
            }
            PieceColor side;
            const Position pos = game.PositionAfter(o.Ply < 0 ? game.Moves.size() : static_cast<size_t>(o.Ply), &side);
            std::cout << ToFen(pos, side) << "\n";
            return true;
        }
        case Mode::Check: break;
    }
    return true;
}

// Where a game stands in the file, to find it: " (line 12: [Event "Three"])".
std::string Where(const PgnReader& reader) {
    return " (line " + std::to_string(reader.Line()) + ": " + reader.FirstLine() + ")";
}

// Every game of a PGN stream, one at a time. `decoder` is the stream's decoding, whose fault ends
// the text early: the game it cuts short is refused, never written as if whole.
int ReadGames(const Options& o, std::istream& in, const DecodingStreamBuf* decoder) {
    PgnReader reader(in);
    PgnGame game;
    PgnError error;
    long count = 0, refused = 0, written = 0;
    while (true) {
        PgnReader::Status s = reader.Next(game, error);
        if (s == PgnReader::Status::End) break;
        ++count;
        const bool wanted = o.What == Mode::Convert || o.What == Mode::Check || count == o.Game;
        if (decoder && !decoder->Error().empty() && in.rdbuf()->sgetc() == EOF) {
            s = PgnReader::Status::Error;
            error.MoveNumber = 0;
            error.Message = "the text ends here: " + decoder->Error();
        }
        if (wanted)
            for (const std::string& w : reader.Warnings())
                std::fprintf(stderr, "game %ld%s: warning: %s\n", count, Where(reader).c_str(), w.c_str());
        if (s == PgnReader::Status::Error) {
            if (!wanted) continue;
            std::fprintf(stderr, "%s%s\n", error.What().c_str(), Where(reader).c_str());
            ++refused;
            if (o.What == Mode::Convert || o.What == Mode::Check) continue;
            return 1;
        }
        if (o.What == Mode::Convert) {
            Emit(o, game, written == 0);
            ++written;
        } else if (o.What != Mode::Check && count == o.Game) {
            return Emit(o, game, true) ? 0 : 1;
        }
    }
    if (decoder && !decoder->Error().empty() && count == 0) {
        std::fprintf(stderr, "%s\n", decoder->Error().c_str());
        return 1;
    }
    if (o.What == Mode::Convert) {
        if (refused)
            std::fprintf(stderr, "%ld of %ld games refused, %ld written\n", refused, count, written);
        return refused ? 1 : 0;
    }
    if (o.What == Mode::Check) {
        if (refused) return 1;
        std::printf("%ld game%s, no fault\n", count, count == 1 ? "" : "s");
        return 0;
    }
    std::fprintf(stderr, "there is no game %ld\n", o.Game);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> parsed = ParseArgs(argc, argv);
    if (!parsed) return Usage();
    const Options& o = *parsed;

    std::ifstream file;
    if (o.File != "-") {
        file.open(o.File, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", o.File.c_str());
            return 2;
        }
    }
    std::istream& raw = o.File == "-" ? std::cin : file;
    const std::string name = o.File == "-" ? "standard input" : o.File;

    // Decoded first: the reader sees UTF-8 only.
    std::string why;
    std::optional<DecodedInput> decoded = OpenDecoded(raw, o.Encoding, &why);
    if (!decoded) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
        return 1;
    }
    std::istream& in = *decoded->Stream;
    const DecodingStreamBuf* decoder = decoded->Buffer.get();

    // A match record is one JSON text, read whole; a PGN is read one game at a time.
    while (std::isspace(in.peek())) in.get();
    if (in.peek() != '{') return ReadGames(o, in, decoder);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!decoder->Error().empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), decoder->Error().c_str());
        return 1;
    }
    std::optional<PgnGame> game = PgnGameOfMatchRecord(all, PgnHeader{}, o.To.value_or(Notation::Iccs), &why);
    if (!game) {
        // A PGN may open with a comment.
        if (why.rfind("not a match record", 0) == 0) {
            std::istringstream text(all);
            return ReadGames(o, text, nullptr);
        }
        std::fprintf(stderr, "match record: %s\n", why.c_str());
        return 1;
    }
    if (o.What == Mode::Check) {
        std::printf("1 game, no fault\n");
        return 0;
    }
    if (o.Game != 1) {
        std::fprintf(stderr, "there is no game %ld\n", o.Game);
        return 1;
    }
    return Emit(o, *game, true) ? 0 : 1;
}
