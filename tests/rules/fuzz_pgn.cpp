// PGN files and move texts are outside input: whatever arrives, reading gives games or errors,
// never a crash, and every game read is written and read back to the same moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "rules/pgn.h"
#include "rules/review/match_pgn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    PgnReader reader(in);
    PgnGame game;
    PgnError error;
    for (int i = 0; i < 64; ++i) {
        const PgnReader::Status s = reader.Next(game, error);
        if (s == PgnReader::Status::End) break;
        if (s == PgnReader::Status::Error) {
            (void)error.What();
            continue;
        }
        for (Notation n : {Notation::Iccs, Notation::Wxf, Notation::Chinese}) {
            game.Format = n;
            PgnError again;
            const std::vector<PgnGame> back = ReadPgn(WritePgn(game), &again);
            if (back.size() != 1 || back[0].Moves.size() != game.Moves.size()) std::abort();
            for (size_t m = 0; m < game.Moves.size(); ++m)
                if (back[0].Moves[m].Move != game.Moves[m].Move) std::abort();
        }
    }
    // The same bytes as one move text in the start positions of both variants, and as a match record.
    if (size <= 64) {
        (void)ParseMove(StartPosition(false, false), PieceColor::Red, text);
        (void)ParseMove(StartPosition(true, true), PieceColor::Blue, text);
    }
    std::string why;
    (void)PgnGameOfMatchRecord(text, PgnHeader{}, Notation::Chinese, &why);
    return 0;
}
