/*
 * Replays the moves on a scratch position and keeps the leading run that ApplyMove accepts.
 */
#include "rules/match_record.h"

#include "rules/position.h"

void TrimToPlayableMoves(MatchRecord& record) {
    Position pos = TableStart(record.Type != 0, record.StartBoardPos);
    size_t playable = 0;
    while (playable < record.Moves.size() && ApplyMove(pos, record.Moves[playable])) ++playable;
    record.Moves.resize(playable);
}
