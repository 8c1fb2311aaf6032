// Arbitrary boards for the bot: whatever the words say, it answers with nothing or with a move of
// one of its own pieces on the board, and never reads or writes outside a table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "server/bot/bot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Position pos;
    pos.IsTovik = (data[0] & 1) != 0;
    const PieceColor side = (data[0] & 2) != 0 ? PieceColor::Blue : PieceColor::Red;
    // Each 5-byte record: a square, then a raw word for it.
    for (size_t i = 1; i + 5 <= size; i += 5) {
        int32_t word;
        std::memcpy(&word, data + i + 1, sizeof word);
        pos.Cells[data[i] % 90] = word;
    }
    BotOptions opts;
    opts.TimeLimitSeconds = 0;
    opts.MaxDepth = 3;
    opts.MaxNodes = 3000;
    opts.Seed = size;
    for (size_t i = 1; i + 4 <= size && opts.Captured.size() < 8; i += 9) {
        int32_t word;
        std::memcpy(&word, data + i, sizeof word);
        opts.Captured.push_back(word);
    }
    const auto move = ChooseMove(pos, side, opts);
    if (move) {
        const int32_t mover = pos.At(move->FromX, move->FromY);
        if (!OnBoard(move->ToX, move->ToY) || mover == 0 || GetPieceColor(mover) != side) __builtin_trap();
    }
    return 0;
}
