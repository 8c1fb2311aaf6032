/*
 * Decodes the table replies and hands each one to the game listener. Every Decode reads its fields
 * from the frame's cursor in wire order, so a read that is added, dropped or moved shifts all the
 * fields after it. OnMessage calls the listener only once Decode has returned, so a frame that
 * throws while decoding never reaches it half filled.
 */
#include "protocol/handlers/game_handlers.h"

#include "protocol/handlers/decode_detail.h"
#include "protocol/handlers/listeners.h"

using DecodeDetail::Byte;

namespace {

// A seat record: a present byte, and the seat's fields only when it is 1.
std::optional<UserData> ReadSeat(Kesto::RawBytes& in) {
    // For an empty seat only this one byte is consumed, so the next field starts right behind it.
    if (in.GetByte() != 1) return std::nullopt;
    UserData u;
    u.Id = in.GetInt();
    u.Avatar = in.GetLong();
    u.Name = in.GetString();
    u.Color = static_cast<PieceColor>(in.GetByte());
    u.IsReady = in.GetByte() == 1;
    u.Seconds = in.GetInt();
    u.TurnSeconds = in.GetInt();
    u.Locale = in.GetString();
    return u;
}

std::vector<int32_t> ReadInts(Kesto::RawBytes& in, int64_t count) {
    // Checked before the reserve, so a bad count cannot ask for a huge allocation. A count of 3
    // needs 12 bytes; with 11 left, Count throws.
    const int n = DecodeDetail::Count(in, count, 4);
    std::vector<int32_t> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(in.GetInt());
    return out;
}

}  // namespace

MatchMessage MatchHandler::Decode(Kesto::RawBytes& in) {
    MatchMessage m;
    m.Result = Byte<MatchResult>(in);
    // A full table ends the message here, and the other fields keep their initial values. Any
    // other result, even one the enumeration does not name, goes on to the full layout.
    if (m.Result == MatchResult::TableFull) return m;
    m.User1 = ReadSeat(in);
    m.User2 = ReadSeat(in);
    m.IsTovik = in.GetByte() == 1;
    // The start position is on the wire only when the flag is 1. Its count is a single byte, while
    // the moves below are counted by a four-byte integer. The count is read before ReadInts runs,
    // so the length check sees only the bytes behind it.
    if (m.IsTovik) m.StartPos = ReadInts(in, in.GetByte());
    m.Moves = ReadInts(in, in.GetInt());
    // Only 2 means Blue; every other value falls back to Red.
    m.ColorToMove = in.GetByte() == 2 ? PieceColor::Blue : PieceColor::Red;
    m.ViewerCount = in.GetByte();
    return m;
}
void MatchHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnMatch(Decode(in)); }

ReadyMessage ReadyHandler::Decode(Kesto::RawBytes& in) {
    ReadyMessage m;
    m.Result = Byte<ReadyResult>(in);
    m.UserId = in.GetInt();
    return m;
}
void ReadyHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnReady(Decode(in)); }

TurnMessage TurnHandler::Decode(Kesto::RawBytes& in) {
    TurnMessage m;
    // The read must stay, since it moves the cursor past four bytes; without it FromX would take
    // the first of them.
    in.GetInt();  // carried, not used
    m.FromX = in.GetByte();
    m.FromY = in.GetByte();
    m.ToX = in.GetByte();
    m.ToY = in.GetByte();
    m.IsCheckmate = in.GetByte() == 1;
    m.Elo1 = in.GetInt();
    m.Elo2 = in.GetInt();
    return m;
}
void TurnHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnTurn(Decode(in)); }

UndoMessage UndoHandler::Decode(Kesto::RawBytes& in) { return {in.GetInt()}; }
void UndoHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnUndo(Decode(in)); }

DrawMessage DrawHandler::Decode(Kesto::RawBytes& in) { return {in.GetInt()}; }
void DrawHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnDraw(Decode(in)); }

LoseMessage LoseHandler::Decode(Kesto::RawBytes& in) {
    LoseMessage m;
    m.UserId = in.GetInt();
    m.Elo1 = in.GetInt();
    m.Elo2 = in.GetInt();
    return m;
}
void LoseHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnLose(Decode(in)); }

UndoResponseMessage UndoResponseHandler::Decode(Kesto::RawBytes& in) {
    UndoResponseMessage m;
    // Any value but 0 accepts.
    m.Answer = in.GetByte() != 0 ? RequestAnswer::Accepted : RequestAnswer::Refused;
    m.UserId = in.GetInt();
    m.Count = in.GetInt();
    return m;
}
void UndoResponseHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnUndoResponse(Decode(in)); }

DrawResponseMessage DrawResponseHandler::Decode(Kesto::RawBytes& in) {
    DrawResponseMessage m;
    // As with the undo answer, 2 would count as Accepted, whereas the flags compared with 1
    // elsewhere in these decoders would read 2 as false.
    m.Answer = in.GetByte() != 0 ? RequestAnswer::Accepted : RequestAnswer::Refused;
    m.UserId = in.GetInt();
    m.Elo1 = in.GetInt();
    m.Elo2 = in.GetInt();
    return m;
}
void DrawResponseHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnDrawResponse(Decode(in)); }

ChatMessage ChatHandler::Decode(Kesto::RawBytes& in) {
    ChatMessage m;
    m.UserId = in.GetInt();
    m.Type = Byte<ChatType>(in);
    // Both the emoji index and the text are read whatever the type is, so the layout is the same
    // for every chat message.
    m.EmojiIndex = in.GetInt();
    m.Text = in.GetString();
    return m;
}
void ChatHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnChat(Decode(in)); }

// An unnamed result byte is passed on as it is, so the listener may meet values outside the
// enumeration.
SitDownMessage SitDownHandler::Decode(Kesto::RawBytes& in) { return {Byte<SitDownResult>(in)}; }
void SitDownHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnSitDown(Decode(in)); }

// A one-byte count, then that many four-byte integers; a count of 0 gives an empty list.
RevealMessage RevealHandler::Decode(Kesto::RawBytes& in) { return {ReadInts(in, in.GetByte())}; }
void RevealHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnReveal(Decode(in)); }

// Carries just the two Elo values, with no answer or user id as in the draw response.
ForceDrawMessage ForceDrawHandler::Decode(Kesto::RawBytes& in) {
    ForceDrawMessage m;
    m.Elo1 = in.GetInt();
    m.Elo2 = in.GetInt();
    return m;
}
void ForceDrawHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Game().OnForceDraw(Decode(in)); }
