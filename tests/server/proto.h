/*
 * Builds the byte frames a test client sends and decodes the server's replies into plain structs
 * whose fields tests can compare. Builders chain writes on a FrameWriter and finish with Bytes,
 * passing kKey when the frame was opened as encrypted. Readers wrap a reply in In, which steps
 * over the header, and then take the fields off in wire order. The frames carry no field names, so
 * the order and width of the calls are the format: moving or resizing one shifts whatever follows
 * it.
 */
#pragma once
// Frames a client sends and readers of what the server answers, for the server's tests.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/frame_writer.h"
#include "net/raw_bytes.h"
#include "protocol/c.h"
#include "server/core/server_assets.h"

namespace proto {

// The key text of the encrypted messages: the server's own settings file among the assets.
inline const std::string kKey = ServerAssets::LoadKey(ServerAssets::Root(), nullptr).value_or(std::string());

// A client's frame; an encrypted one goes out with .Bytes(kKey).
using Out = Kesto::FrameWriter;

// The first byte is the login type: 0 here, 1 for an account, 2 for Facebook and 3 for Apple. It
// decides which strings follow the version and the resume value.
inline std::vector<uint8_t> SignInGuest(const std::string& device, const std::string& name, int32_t resume = 0,
                                        int32_t version = 1, const std::string& locale = "us") {
    return Out(C::CategoryAuth, C::FlagAuthSignIn, true).Byte(0).Byte(1).Int(version).Int(resume).Str(device)
        .Str(name).Str(locale).Bytes(kKey);
}
// Unlike the other sign-ins, this one sends no device; account name and password take its place,
// and the locale is fixed.
inline std::vector<uint8_t> SignInAccount(const std::string& acc, const std::string& pass, int32_t resume = 0,
                                          int32_t version = 1) {
    return Out(C::CategoryAuth, C::FlagAuthSignIn, true).Byte(1).Byte(1).Int(version).Int(resume).Str(acc)
        .Str(pass).Str("vn").Bytes(kKey);
}
inline std::vector<uint8_t> SignInFacebook(const std::string& device, const std::string& fbId, const std::string& name) {
    return Out(C::CategoryAuth, C::FlagAuthSignIn, true).Byte(2).Byte(1).Int(1).Int(0).Str(device).Str(fbId)
        .Str(name).Str("fr").Bytes(kKey);
}
// Carries one string more than the Facebook frame, between the name and the locale.
inline std::vector<uint8_t> SignInApple(const std::string& device, const std::string& appleId, const std::string& name) {
    return Out(C::CategoryAuth, C::FlagAuthSignIn, true).Byte(3).Byte(1).Int(1).Int(0).Str(device).Str(appleId)
        .Str(name).Str("a@b.cd").Str("de").Bytes(kKey);
}
// Only one byte precedes the version here, where sign-in has two, and no resume value follows it.
inline std::vector<uint8_t> CreateAccount(const std::string& device, const std::string& acc, const std::string& pass,
                                          int32_t version = 1) {
    return Out(C::CategoryAuth, C::FlagAuthCreateAccount, true).Byte(1).Int(version).Str(device).Str(acc).Str(pass)
        .Str("vn").Bytes(kKey);
}
// For messages that are all header: no body and no encryption.
inline std::vector<uint8_t> Plain(uint8_t cat, uint8_t flag) { return Out(cat, flag).Bytes(); }
inline std::vector<uint8_t> Match(uint8_t type) { return Out(C::CategoryGame, C::FlagGameMatch).Byte(type).Bytes(); }
inline std::vector<uint8_t> Ready() { return Plain(C::CategoryGame, C::FlagGameReady); }
// Sends the move lowest byte first, one byte at a time, so the layout doesn't depend on how Int
// orders its bytes. Move 0x02040207 goes out as 7, 2, 4, 2, the order in which ReadTurn takes it
// back.
inline std::vector<uint8_t> Turn(int32_t move) {
    return Out(C::CategoryGame, C::FlagGameTurn).Byte(move & 0xFF).Byte((move >> 8) & 0xFF).Byte((move >> 16) & 0xFF)
        .Byte((move >> 24) & 0xFF).Bytes();
}
// Emoji and text are both written whatever the type, so a caller that needs one still passes a
// value for the other.
inline std::vector<uint8_t> Chat(uint8_t type, int32_t emoji, const std::string& text) {
    return Out(C::CategoryGame, C::FlagGameChat).Byte(type).Int(emoji).Str(text).Bytes();
}
// The caller's flag says which question is being answered; the body is just 1 for yes or 0 for no.
inline std::vector<uint8_t> Answer(uint8_t flag, bool agree) {
    return Out(C::CategoryGame, flag).Byte(agree ? 1 : 0).Bytes();
}
inline std::vector<uint8_t> JoinRoom(int64_t id) { return Out(C::CategoryLobby, C::FlagLobbyJoinRoom).Long(id).Bytes(); }

// A reader positioned after the header; keeps its bytes.
struct In {
    std::vector<uint8_t> Data;
    Kesto::RawBytes R;
    explicit In(std::vector<uint8_t> d) : Data(std::move(d)) {
        // The reader must be given the member, because d has already been moved from.
        R.SetData(Data);
        R.Skip(4);
    }
    // Cat and Flag look at the stored bytes and not at the reader, so they work at any read
    // position. A frame too short to hold them yields 0.
    uint8_t Cat() const { return Data.size() > 0 ? Data[0] : 0; }
    uint8_t Flag() const { return Data.size() > 1 ? Data[1] : 0; }
};

struct SignInReply {
    uint8_t Result = 0, LoginType = 0;
    int32_t Id = 0, Resume = 0;
    std::string Name;
    int32_t Heart = 0, Elo = 0, EloDark = 0, FriendVersion = 0, Followers = 0;
    int64_t Avatar = 0;
    uint8_t Gift = 0;
};
// Reads the full set of fields whatever Result says, so a test should check Result before trusting
// the rest.
inline SignInReply ReadSignIn(std::vector<uint8_t> d) {
    In in(std::move(d));
    SignInReply r;
    r.Result = in.R.GetByte();
    r.LoginType = in.R.GetByte();
    r.Id = in.R.GetInt();
    r.Resume = in.R.GetInt();
    r.Name = in.R.GetString();
    r.Heart = in.R.GetInt();
    r.Elo = in.R.GetInt();
    r.EloDark = in.R.GetInt();
    r.FriendVersion = in.R.GetInt();
    r.Followers = in.R.GetInt();
    r.Avatar = in.R.GetLong();
    r.Gift = in.R.GetByte();
    return r;
}

struct SeatInfo {
    int32_t Id = 0;
    int64_t Avatar = 0;
    std::string Name;
    uint8_t Color = 0;
    bool Ready = false;
    int32_t Seconds = 0, TurnSeconds = 0;
    std::string Locale;
};
struct MatchStart {
    uint8_t Result = 0;
    std::array<std::optional<SeatInfo>, 2> Seats;
    uint8_t Variant = 0;
    std::vector<int32_t> StartPos;
    std::vector<int32_t> Moves;
    uint8_t ToMove = 0;
    uint8_t Viewers = 0;
    bool Complete = false;  // every byte read, nothing left over
};
// Takes two seats, the variant, an optional start position, the moves played and the closing
// bytes. Two of these parts vary in length, so a mistake early on garbles everything after it;
// Complete is there to show that.
inline MatchStart ReadMatchStart(std::vector<uint8_t> d) {
    In in(std::move(d));
    MatchStart m;
    m.Result = in.R.GetByte();
    for (auto& seat : m.Seats) {
        // A seat opens with a presence byte. Anything but 1 means an empty seat with no further
        // bytes, and its optional stays unset.
        if (in.R.GetByte() != 1) continue;
        SeatInfo s;
        s.Id = in.R.GetInt();
        s.Avatar = in.R.GetLong();
        s.Name = in.R.GetString();
        s.Color = in.R.GetByte();
        s.Ready = in.R.GetByte() == 1;
        s.Seconds = in.R.GetInt();
        s.TurnSeconds = in.R.GetInt();
        s.Locale = in.R.GetString();
        seat = s;
    }
    m.Variant = in.R.GetByte();
    // The start position is present only for variant 1, and its count is a single byte, while the
    // move count below is a full Int.
    if (m.Variant == 1) {
        int n = in.R.GetByte();
        for (int i = 0; i < n; ++i) m.StartPos.push_back(in.R.GetInt());
    }
    int count = in.R.GetInt();
    for (int i = 0; i < count; ++i) m.Moves.push_back(in.R.GetInt());
    m.ToMove = in.R.GetByte();
    m.Viewers = in.R.GetByte();
    // A field the server adds but this reader doesn't take would leave bytes over and make this
    // false.
    m.Complete = in.R.GetSize() == in.R.Length();
    return m;
}

struct TurnMsg {
    int32_t Mover = 0;
    int32_t Move = 0;
    uint8_t Mate = 0;
    int32_t Rating1 = 0, Rating2 = 0;
};
inline TurnMsg ReadTurn(std::vector<uint8_t> d) {
    In in(std::move(d));
    TurnMsg t;
    t.Mover = in.R.GetInt();
    int fx = in.R.GetByte(), fy = in.R.GetByte(), tx = in.R.GetByte(), ty = in.R.GetByte();
    // Packs the four coordinates with the from file lowest, the reverse of Turn: 7, 2, 4, 2
    // becomes 0x02040207.
    t.Move = fx | fy << 8 | tx << 16 | ty << 24;
    t.Mate = in.R.GetByte();
    t.Rating1 = in.R.GetInt();
    t.Rating2 = in.R.GetInt();
    return t;
}

}  // namespace proto
