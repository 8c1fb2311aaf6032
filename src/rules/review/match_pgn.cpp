#include "rules/review/match_pgn.h"

#include "rules/fen.h"
#include "rules/review/match_record_json.h"

std::optional<PgnGame> PgnGameOfMatchRecord(std::string_view json, PgnHeader header, Notation notation,
                                            std::string* error) {
    const std::optional<MatchRecord> record = ParseMatchRecordAsStored(json);
    if (!record) {
        if (error) *error = "not a match record (a JSON object whose \"data\" holds a JSON object)";
        return std::nullopt;
    }
    const MatchRecordSeat& red = record->Seat2.Color == PieceColor::Red ? record->Seat2 : record->Seat1;
    const MatchRecordSeat& black = &red == &record->Seat1 ? record->Seat2 : record->Seat1;
    if (header.Event == "?") header.Event = record->Type != 0 ? "Dark Chess" : "Chinese Chess";
    header.Red = red.Name;
    header.Black = black.Name;
    header.Winner = PieceColor::None;
    header.Unfinished = false;
    if (record->UserWinId != 0) {
        if (record->UserWinId == red.Id) header.Winner = PieceColor::Red;
        else if (record->UserWinId == black.Id) header.Winner = PieceColor::Blue;
        else header.Unfinished = true;
    }
    const Position start = TableStart(record->Type != 0, record->StartBoardPos);
    if (const std::optional<size_t> bad = FirstIllegalMove(start, PieceColor::Red, record->Moves)) {
        if (error)
            *error = "move " + std::to_string(*bad + 1) + " of the record (" + ToIccs(record->Moves[*bad]) +
                     ") is not legal where it is played";
        return std::nullopt;
    }
    return MakePgnGame(header, start, PieceColor::Red, record->Moves, notation);
}
