#include "rules/match_record.h"

#include "rules/position.h"

void TrimToPlayableMoves(MatchRecord& record) {
    Position pos;
    if (record.Type != 0) {
        pos.IsTovik = true;
        for (int32_t word : record.StartBoardPos) pos.Place(word);
    } else {
        pos = StartPosition(false, false);
    }
    size_t playable = 0;
    while (playable < record.Moves.size() && ApplyMove(pos, record.Moves[playable])) ++playable;
    record.Moves.resize(playable);
}
