#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "rules/move_gen.h"
#include "rules/piece_data.h"
#include "rules/position.h"

// Moves as UCI xiangqi engines write them: files a-i from Red's left, ranks 1-10 from Red's back
// rank ("h3e3").
inline std::string MoveText(int32_t m) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%d%c%d", 'a' + MoveFromX(m), MoveFromY(m) + 1, 'a' + MoveToX(m),
                  MoveToY(m) + 1);
    return text;
}

inline std::optional<int32_t> ParseMove(const std::string& text) {
    int coords[4];
    size_t i = 0;
    for (int part = 0; part < 2; ++part) {
        if (i >= text.size() || text[i] < 'a' || text[i] > 'i') return std::nullopt;
        coords[part * 2] = text[i++] - 'a';
        int rank = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
            rank = rank * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || rank < 1 || rank > 10) return std::nullopt;
        coords[part * 2 + 1] = rank - 1;
    }
    if (i != text.size()) return std::nullopt;
    return MakeMove(coords[0], coords[1], coords[2], coords[3]);
}

// Whether `m` is a legal move of `side` in `pos`.
inline bool IsLegalFor(const Position& pos, PieceColor side, int32_t m) {
    return GetPieceColor(pos.At(MoveFromX(m), MoveFromY(m))) == side &&
           IsLegalMove(pos, MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m));
}
