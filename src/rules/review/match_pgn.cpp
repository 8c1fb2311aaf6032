/*
 * Turns a match record's JSON text into a PGN game by parsing it, copying its fields into a
 * PgnMatch and handing that to PgnGameOfMatch.
 */
#include "rules/review/match_pgn.h"

#include "rules/review/match_record_json.h"

std::optional<PgnGame> PgnGameOfMatchRecord(std::string_view json, PgnHeader header, Notation notation,
                                            std::string* error) {
    // The untrimmed parse keeps unplayable moves, so they reach PgnGameOfMatch and are reported
    // instead of silently shortening the game.
    const std::optional<MatchRecord> record = ParseMatchRecordAsStored(json);
    if (!record) {
        if (error) *error = "not a match record (a JSON object whose \"data\" holds a JSON object)";
        return std::nullopt;
    }
    PgnMatch match;
    match.Seat1 = {record->Seat1.Id, record->Seat1.Name, record->Seat1.Color};
    match.Seat2 = {record->Seat2.Id, record->Seat2.Name, record->Seat2.Color};
    match.IsTovik = record->Type != 0;
    match.WinnerId = record->UserWinId;
    match.StartWords = record->StartBoardPos;
    match.Moves = record->Moves;
    return PgnGameOfMatch(match, std::move(header), notation, error);
}
