// pavoro-record [--to NOTATION] [--check | --fen PLY | --moves] [--game N] [FILE]
//
// Reads a PGN file (any number of games, any notation) or a match record in the server's JSON
// form, and by default writes it back as PGN in NOTATION (ICCS, WXF or Chinese; default: each
// game's own, ICCS for a match record). --check reads every game and names the first fault of
// each; --fen prints the FEN after PLY moves (0 = the start, "end" = after the last) of game N
// (default 1); --moves prints game N's moves one a line. FILE "-" or none reads standard input.
// Exit status: 0 done, 1 the input holds a fault (named on stderr: game, move and why), 2 usage.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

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
};

int Usage() {
    std::fprintf(stderr,
                 "usage: pavoro-record [--to iccs|wxf|chinese] [--check | --fen PLY|end | --moves] [--game N] "
                 "[FILE|-]\n");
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

// Every game of a PGN stream, one at a time.
int ReadGames(const Options& o, std::istream& in) {
    PgnReader reader(in);
    PgnGame game;
    PgnError error;
    long count = 0, faults = 0;
    while (true) {
        const PgnReader::Status s = reader.Next(game, error);
        if (s == PgnReader::Status::End) break;
        ++count;
        if (s == PgnReader::Status::Error) {
            std::fprintf(stderr, "%s\n", error.What().c_str());
            ++faults;
            if (o.What != Mode::Check) return 1;
            continue;
        }
        if (o.What == Mode::Convert) {
            Emit(o, game, count == 1);
        } else if (o.What != Mode::Check && count == o.Game) {
            return Emit(o, game, true) ? 0 : 1;
        }
    }
    if (o.What == Mode::Check) {
        if (faults) return 1;
        std::printf("%ld game%s, no fault\n", count, count == 1 ? "" : "s");
        return 0;
    }
    if (o.What != Mode::Convert) {
        std::fprintf(stderr, "there is no game %ld\n", o.Game);
        return 1;
    }
    return 0;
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
    std::istream& in = o.File == "-" ? std::cin : file;

    // A match record is one JSON text, read whole; a PGN is read one game at a time.
    while (std::isspace(in.peek())) in.get();
    if (in.peek() != '{') return ReadGames(o, in);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string why;
    std::optional<PgnGame> game = PgnGameOfMatchRecord(all, PgnHeader{}, o.To.value_or(Notation::Iccs), &why);
    if (!game) {
        // A PGN may open with a comment.
        if (why.rfind("not a match record", 0) == 0) {
            std::istringstream text(all);
            return ReadGames(o, text);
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
