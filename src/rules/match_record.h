#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rules/piece_data.h"

// One seat of a finished match as the record names it.
struct MatchRecordSeat {
    int32_t Id = 0;
    std::string Name;
    std::string Locale;
    int64_t Avatar = 0;
    PieceColor Color = PieceColor::None;
};

// A finished match as the review plays it.
struct MatchRecord {
    int32_t Id = 0;                    // the stored match, 0 when unknown
    MatchRecordSeat Seat1;
    MatchRecordSeat Seat2;
    int32_t Type = 0;                  // 0 standard, anything else the covered variant
    int32_t UserWinId = 0;             // 0 for a draw
    std::vector<int32_t> StartBoardPos;  // piece data words (covered variant only)
    std::vector<int32_t> Moves;        // move integers in playing order
};

// Cuts Moves before the first move that cannot apply to the record's start position (an empty or
// off-board origin), so stepping forward and back always stays in step with the board.
void TrimToPlayableMoves(MatchRecord& record);
