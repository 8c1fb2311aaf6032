#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "server/bot/bot_kind.h"
#include "server/bot/bot_rules.h"

// What a seated player can know about the face-down pieces: for each colour, how many of
// each kind are still unrevealed. Every covered piece of a colour is equally likely to be
// any of them.
struct HiddenPool {
    std::array<std::array<int, KindCount>, 3> Count{};  // [colour][kind]
    std::array<int, 3> Total{};                         // [colour]

    // The full set of a side's non-general pieces, less what is face up on the board and
    // what the docks show as captured.
    static HiddenPool FromVisible(const Position& pos, const std::vector<int32_t>& captured);

    void Take(int color, BotKind kind) {
        if (Count[color][kind] > 0) {
            --Count[color][kind];
            --Total[color];
        }
    }
};

// The position with every covered word stripped of its identity: a covered piece keeps its
// colour and square and moves by its square, so nothing the search does can depend on what
// it really is.
Position MaskHidden(const Position& pos);
