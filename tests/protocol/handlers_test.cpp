/*
 * Feeds hand-built frames to the protocol handlers and compares what comes out with expected text
 * or values. A small builder assembles a frame, the endpoint dispatches it by category and flag,
 * the handler decodes it and calls a listener, and a recording listener turns the message into one
 * line that a table row states in full. Other tests call a decoder directly on a reader placed
 * after the header. The listeners are global state, so the tests install and reset them around
 * their own recorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/end_point.h"
#include "protocol/handlers/auth_handlers.h"
#include "protocol/handlers/game_handlers.h"
#include "protocol/handlers/handler_table.h"
#include "protocol/handlers/listeners.h"
#include "protocol/handlers/lobby_handlers.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Frames as the server writes them: little-endian fields after the four header bytes.
class F {
public:
    // Two zero bytes fill the header after category and flag: F(30, 1).B(2) is 30, 1, 0, 0, 2.
    F(uint8_t category, uint8_t flag) : mBytes{category, flag, 0, 0} {}
    F& B(uint8_t v) {
        mBytes.push_back(v);
        return *this;
    }
    F& I(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
    F& L(int64_t v) { return Le(static_cast<uint64_t>(v), 8); }
    // A two-byte length, then the characters with no terminator: "Ann" is 3, 0, 'A', 'n', 'n'.
    F& S(const std::string& s) {
        Le(s.size(), 2);
        mBytes.insert(mBytes.end(), s.begin(), s.end());
        return *this;
    }
    // No length is added, so a case can write a string whose stated length does not match its
    // bytes.
    F& Raw(const Bytes& b) {
        mBytes.insert(mBytes.end(), b.begin(), b.end());
        return *this;
    }
    operator Bytes() const { return mBytes; }

private:
    F& Le(uint64_t v, int width) {
        // Lowest byte first: 258 in four bytes is 2, 1, 0, 0. Bytes of `v` beyond `width` are
        // dropped.
        for (int i = 0; i < width; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes mBytes;
};

int N(auto code) { return static_cast<int>(code); }
// Quotes keep an empty string visible as '' and show where a name with spaces ends.
std::string Q(const std::string& s) {
    std::string out(1, '\'');
    out.append(s).push_back('\'');
    return out;
}

// An empty seat is a dash. A filled one reads 42/-3/'Ann'/c1/ready/600s/15s/'vn': id, avatar,
// name, colour, readiness, the two times and the locale.
std::string Seat(const std::optional<UserData>& u) {
    if (!u) return "-";
    return std::to_string(u->Id) + "/" + std::to_string(u->Avatar) + "/" + Q(u->Name) + "/c" +
           std::to_string(N(u->Color)) + (u->IsReady ? "/ready" : "/wait") + "/" + std::to_string(u->Seconds) + "s/" +
           std::to_string(u->TurnSeconds) + "s/" + Q(u->Locale);
}

std::string Player(const PlayerFields& p) {
    return "id" + std::to_string(p.UserId) + " rc" + std::to_string(p.ResumeCode) + " " + Q(p.UserName) + " h" +
           std::to_string(p.Heart) + " e" + std::to_string(p.Elo) + " ed" + std::to_string(p.EloDark) + " fv" +
           std::to_string(p.FriendVersion);
}

std::string Ints(const std::vector<int32_t>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out.push_back(' ');
        out.append(std::to_string(v[i]));
    }
    out.push_back(']');
    return out;
}

// Writes every message it receives as one line, so a case states all decoded fields at once.
class Recorder : public IAuthListener, public ILobbyListener, public IGameListener {
public:
    // One entry for each listener call, in call order; Heard relies on this to tell silence from a
    // message.
    std::vector<std::string> Lines;

    void OnCheckVersion(const CheckVersionMessage& m) override { Put("version " + std::to_string(N(m.Verdict))); }
    void OnSignIn(const SignInMessage& m) override {
        Put("signin r" + std::to_string(N(m.Result)) + " t" + std::to_string(N(m.Type)) + " " + Player(m.Player) +
            " f" + std::to_string(m.Follower) + " a" + std::to_string(m.Avatar) + (m.HasGift ? " gift" : " nogift"));
    }
    void OnSignOut() override { Put("signout"); }
    void OnCreateAccount(const CreateAccountMessage& m) override {
        Put("create r" + std::to_string(N(m.Code)) + " " + Player(m.Player));
    }
    void OnUpdateInfo(const UpdateInfoMessage& m) override { Put("updateinfo " + std::to_string(N(m.Code))); }
    void OnChangePassword(const ChangePasswordMessage& m) override { Put("changepass " + std::to_string(N(m.Code))); }

    void OnInviteJoinRoom(const InviteJoinRoomMessage& m) override {
        Put("invite room" + std::to_string(m.RoomId) + " " + Q(m.UserName) + " e" + std::to_string(m.Elo) + " g" +
            std::to_string(N(m.Type)));
    }
    void OnJoinRoom(const JoinRoomMessage& m) override { Put("join " + std::to_string(N(m.Result))); }
    void OnLeaveRoom(const LeaveRoomMessage& m) override { Put("leave " + std::to_string(m.UserId)); }
    void OnViewerUpdate(const ViewerUpdateMessage& m) override { Put("viewers " + std::to_string(m.ViewerCount)); }
    void OnCheckOnline(const CheckOnlineMessage& m) override {
        // With no entries the line is this bare word, which still differs from the empty result of
        // a listener that was not called.
        std::string s = "online";
        for (const auto& e : m.Entries)
            s.append(" ").append(std::to_string(e.UserId)).append(":").append(std::to_string(N(e.Status)));
        Put(s);
    }
    void OnFriendVersionUpdate(const FriendVersionUpdateMessage& m) override {
        Put("friendversion " + std::to_string(m.FriendVersion) + " " + std::to_string(m.FollowerDelta));
    }

    void OnMatch(const MatchMessage& m) override {
        Put("match r" + std::to_string(N(m.Result)) + " " + Seat(m.User1) + " " + Seat(m.User2) +
            (m.IsTovik ? " covered " : " standard ") + Ints(m.StartPos) + " " + Ints(m.Moves) + " c" +
            std::to_string(N(m.ColorToMove)) + " v" + std::to_string(m.ViewerCount));
    }
    void OnReady(const ReadyMessage& m) override {
        Put("ready r" + std::to_string(N(m.Result)) + " " + std::to_string(m.UserId));
    }
    void OnTurn(const TurnMessage& m) override {
        Put("turn " + std::to_string(m.FromX) + "," + std::to_string(m.FromY) + "-" + std::to_string(m.ToX) + "," +
            std::to_string(m.ToY) + (m.IsCheckmate ? " mate " : " ") + std::to_string(m.Elo1) + " " +
            std::to_string(m.Elo2));
    }
    void OnUndo(const UndoMessage& m) override { Put("undo " + std::to_string(m.UserId)); }
    void OnDraw(const DrawMessage& m) override { Put("draw " + std::to_string(m.UserId)); }
    void OnLose(const LoseMessage& m) override {
        Put("lose " + std::to_string(m.UserId) + " " + std::to_string(m.Elo1) + " " + std::to_string(m.Elo2));
    }
    void OnUndoResponse(const UndoResponseMessage& m) override {
        Put("undoanswer a" + std::to_string(N(m.Answer)) + " " + std::to_string(m.UserId) + " n" +
            std::to_string(m.Count));
    }
    void OnDrawResponse(const DrawResponseMessage& m) override {
        Put("drawanswer a" + std::to_string(N(m.Answer)) + " " + std::to_string(m.UserId) + " " +
            std::to_string(m.Elo1) + " " + std::to_string(m.Elo2));
    }
    void OnChat(const ChatMessage& m) override {
        Put("chat " + std::to_string(m.UserId) + " t" + std::to_string(N(m.Type)) + " i" +
            std::to_string(m.EmojiIndex) + " " + Q(m.Text));
    }
    void OnSitDown(const SitDownMessage& m) override { Put("sitdown " + std::to_string(N(m.Result))); }
    void OnForceDraw(const ForceDrawMessage& m) override {
        Put("forcedraw " + std::to_string(m.Elo1) + " " + std::to_string(m.Elo2));
    }
    void OnReveal(const RevealMessage& m) override { Put("reveal " + Ints(m.Words)); }

private:
    void Put(std::string line) { Lines.push_back(std::move(line)); }
};

class HandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        endpoint.IsDebug = false;
        for (auto& h : CreateAllHandlers()) endpoint.RegisterHandler(std::move(h));
        // One object serves all three slots because it implements all three interfaces. Only its
        // address is handed over, so it has to stay alive until Reset.
        Listeners::Install(&recorder, &recorder, &recorder);
    }
    // Runs before the fixture's members are destroyed, so no listener slot is left pointing at a
    // dead recorder.
    void TearDown() override { Listeners::Reset(); }

    // What the listeners heard for one frame ("" when nothing was called).
    std::string Heard(const Bytes& frame) {
        recorder.Lines.clear();
        endpoint.Dispatch(frame);
        // One frame may call one listener method at most. An empty result covers both a frame
        // without a handler and a decoder that gave up, so a test cannot tell the two apart from
        // this alone.
        EXPECT_LE(recorder.Lines.size(), 1u);
        return recorder.Lines.empty() ? "" : recorder.Lines.front();
    }

    Kesto::EndPoint endpoint;
    Recorder recorder;
};

// The decoder of one handler on a whole frame.
template <class Handler>
auto DecodeFrame(const Bytes& frame) {
    Kesto::RawBytes in;
    in.SetData(frame);
    // Dispatch is bypassed here, so the four header bytes must be passed over by hand; the
    // category and flag in the frame are then not checked against Handler.
    in.Skip(4);
    return Handler::Decode(in);
}

// `heard` is the exact line expected, or empty when no listener may be called; `name` is printed
// when the row fails.
struct Case {
    const char* name;
    Bytes frame;
    const char* heard;
};

}  // namespace

// Every inbound message, in full, decoded field by field.
TEST_F(HandlersTest, DecodesEachMessageIntoItsFields) {
    // Rows given as plain Bytes do not depend on the builder. In the turn row 0xDC, 0x05, 0, 0 is
    // 0x05DC, or 1500, and 0xD2, 0x05, 0, 0 is 1490. In the reveal row the count 2 is followed by
    // 5, 6, 0, 0, which is 1541, and 6, 2, 0x91, 0, which is 9503238. Flags are not all read
    // alike: gift and checkmate are false for 2, while an undo answer of 7 is accepted. Ratings
    // missing from a lose, draw answer or forced draw frame come out as 0.
    const std::vector<Case> cases = {
        {"verdict", F(30, 1).B(2), "version 2"},
        {"sign-in reply", F(1, 2).B(0).B(1).I(42).I(77).S("Ann").I(5).I(1500).I(1450).I(9).I(3).L(1234567890123LL).B(1),
         "signin r0 t1 id42 rc77 'Ann' h5 e1500 ed1450 fv9 f3 a1234567890123 gift"},
        {"sign-in refused, gift byte 2", F(1, 2).B(3).B(0).I(0).I(0).S("").I(0).I(0).I(0).I(0).I(0).L(-4).B(2),
         "signin r3 t0 id0 rc0 '' h0 e0 ed0 fv0 f0 a-4 nogift"},
        {"signed out", F(1, 3), "signout"},
        {"account created", F(1, 4).B(0).I(7).I(88).S("bob").I(10).I(1200).I(1210).I(4),
         "create r0 id7 rc88 'bob' h10 e1200 ed1210 fv4"},
        {"profile update", F(1, 5).B(1), "updateinfo 1"},
        {"password change", F(1, 6).B(0), "changepass 0"},
        {"challenge", F(2, 1).L(258).S("\xE9\xBE\x8D").I(1600).B(1), "invite room258 '\xE9\xBE\x8D' e1600 g1"},
        {"join failed", F(2, 2).B(3), "join 3"},
        {"left", F(2, 3).I(-9), "leave -9"},
        {"viewers", F(2, 4).B(255), "viewers 255"},
        {"online", F(2, 6).B(2).I(5).B(1).I(6).B(0), "online 5:1 6:0"},
        {"online, none", F(2, 6).B(0), "online"},
        {"follower change", F(2, 7).I(12).I(-1), "friendversion 12 -1"},
        {"ready", F(3, 2).B(1).I(42), "ready r1 42"},
        {"turn", Bytes{3, 3, 0, 0, 9, 0, 0, 0, 1, 2, 4, 2, 1, 0xDC, 0x05, 0, 0, 0xD2, 0x05, 0, 0},
         "turn 1,2-4,2 mate 1500 1490"},
        {"turn, checkmate byte 2 is no mate", F(3, 3).I(0).B(0).B(9).B(8).B(0).B(2).I(1).I(2), "turn 0,9-8,0 1 2"},
        {"undo asked", F(3, 4).I(42), "undo 42"},
        {"draw offered", F(3, 5).I(43), "draw 43"},
        {"lost, with the new ratings", F(3, 6).I(44).I(1184).I(1216), "lose 44 1184 1216"},
        {"lost, from a server that sends no ratings", F(3, 6).I(44), "lose 44 0 0"},
        {"undo answer, accepted by any non-zero byte", F(3, 7).B(7).I(42).I(2), "undoanswer a1 42 n2"},
        {"undo answer, refused", F(3, 7).B(0).I(42).I(0), "undoanswer a0 42 n0"},
        {"draw answer", F(3, 8).B(1).I(43).I(1203).I(1197), "drawanswer a1 43 1203 1197"},
        {"draw refused", F(3, 8).B(0).I(43), "drawanswer a0 43 0 0"},
        {"chat, emoji", Bytes{3, 9, 0, 0, 42, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0}, "chat 42 t0 i7 ''"},
        {"chat, text", F(3, 9).I(43).B(1).I(0).S("hi there"), "chat 43 t1 i0 'hi there'"},
        {"sit-down refused", F(3, 10).B(1), "sitdown 1"},
        {"forced draw", F(3, 11).I(1201).I(1199), "forcedraw 1201 1199"},
        {"forced draw, no ratings", F(3, 11), "forcedraw 0 0"},
        {"reveal of the mover and the piece it takes", Bytes{3, 12, 0, 0, 2, 5, 6, 0, 0, 6, 2, 0x91, 0}, "reveal [1541 9503238]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Heard(c.frame), c.heard) << c.name;
}

TEST_F(HandlersTest, DecodesTheMatchStart) {
    // Writes a filled seat, which begins with a presence byte of 1; an empty seat is the single
    // byte 0. The builder is taken and returned by value, so one call can wrap another to add the
    // second seat.
    const auto seat = [](F f, int32_t id, const std::string& name, uint8_t color, uint8_t ready) {
        return f.B(1).I(id).L(-3).S(name).B(color).B(ready).I(600).I(15).S("vn");
    };
    // After the seats comes the variant byte. With 1, covered, a count byte and that many start
    // words precede the moves: 2, 0x101 and -1 give [257 -1]. With 0 or 2 the four-byte move count
    // follows at once, and the move 0x04020102 prints as 67240194. A side-to-move byte of 0, sent
    // or missing, is expected as c1. A full table ends the decoding after the result byte, so the
    // bytes behind it leave no trace.
    const std::vector<Case> cases = {
        {"table full: nothing more is read", F(3, 1).B(3).B(1).I(99), "match r3 - - standard [] [] c1 v0"},
        {"standard: no start block, the move count follows the variant byte",
         seat(seat(F(3, 1).B(0), 42, "Ann", 1, 1), 43, "Bob", 2, 0).B(0).I(2).I(0x04020102).I(5).B(2).B(4),
         "match r0 42/-3/'Ann'/c1/ready/600s/15s/'vn' 43/-3/'Bob'/c2/wait/600s/15s/'vn' standard [] [67240194 5] c2 "
         "v4"},
        {"covered, one empty seat of one byte",
         seat(F(3, 1).B(0).B(0), 7, "C", 2, 0).B(1).B(2).I(0x101).I(-1).I(0).B(1).B(0),
         "match r0 - 7/-3/'C'/c2/wait/600s/15s/'vn' covered [257 -1] [] c1 v0"},
        {"variant byte 2 is the standard variant", F(3, 1).B(0).B(0).B(0).B(2).I(0).B(0).B(0),
         "match r0 - - standard [] [] c1 v0"},
        {"only the header: every field reads zero", F(3, 1), "match r0 - - standard [] [] c1 v0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Heard(c.frame), c.heard) << c.name;
}

// Fixed-width fields past the end read as zeros and a missing string as empty; a string or a
// count that claims more than the frame holds stops the handler before its listener is called.
TEST_F(HandlersTest, ShortAndBrokenFramesNeverReadPastTheEnd) {
    // A row with text shows a short frame accepted with zeros; an empty one shows that no listener
    // was called. Counts are set against the bytes left: three online entries of five bytes need
    // 15 where 10 follow, and nine start words need 36 where 8 follow. 0xFF, 0xFF is a length of
    // -1 as a signed 16-bit number. Heard has no try block, so the decode error must be caught
    // within Dispatch for these rows to pass.
    const std::vector<Case> cases = {
        {"verdict, no payload", F(30, 1), "version 0"},
        {"sign-in reply cut after the user id", F(1, 2).B(0).B(2).I(5),
         "signin r0 t2 id5 rc0 '' h0 e0 ed0 fv0 f0 a0 nogift"},
        // The resume code reads 0 and leaves the cursor, so its two bytes become a name length of 513.
        {"sign-in reply cut inside the resume code", F(1, 2).B(0).B(2).I(5).Raw({1, 2}), ""},
        {"sign-in name longer than the frame", F(1, 2).B(0).B(0).I(1).I(2).Raw({10, 0, 'a', 'b'}), ""},
        {"negative name length", F(1, 4).B(0).I(1).I(2).Raw({0xFF, 0xFF}), ""},
        {"challenge cut in its name", F(2, 1).L(1).Raw({5, 0, 'x'}), ""},
        {"chat text cut", F(3, 9).I(1).B(1).I(0).Raw({3, 0, 'h', 'i'}), ""},
        {"turn with only two coordinates", F(3, 3).I(0).B(4).B(5), "turn 4,5-0,0 0 0"},
        {"online count beyond the entries", F(2, 6).B(3).I(5).B(1).I(6).B(1), ""},
        {"online count of 255 in an empty frame", F(2, 6).B(255), ""},
        {"match with more moves than bytes", F(3, 1).B(0).B(0).B(0).B(0).I(0x7FFFFFFF).I(1), ""},
        {"match with a negative move count", F(3, 1).B(0).B(0).B(0).B(0).I(-1), ""},
        {"match with more start words than bytes", F(3, 1).B(0).B(0).B(0).B(1).B(9).I(1).I(2), ""},
        {"reveal with more words than bytes", F(3, 12).B(3).I(5).I(6), ""},
        {"match seat name past the end", F(3, 1).B(0).B(1).I(1).L(0).Raw({40, 0, 'A'}), ""},
        {"header cut short: category and flag read as zero, no handler", Bytes{3}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Heard(c.frame), c.heard) << c.name;
}

// The decoders are reachable on their own, with the cursor at the payload.
TEST(HandlerDecode, ReadsFromTheCursorAndLeavesItAfterTheMessage) {
    const Bytes frame = F(3, 7).B(1).I(42).I(2).B(0xAA);
    Kesto::RawBytes in;
    in.SetData(frame);
    in.Skip(4);
    const UndoResponseMessage m = UndoResponseHandler::Decode(in);
    EXPECT_EQ(m.Answer, RequestAnswer::Accepted);
    EXPECT_EQ(m.UserId, 42);
    EXPECT_EQ(m.Count, 2);
    // GetSize is the cursor here, not the frame's length: 4 header bytes, 1 for the answer and 4
    // for each integer make 13, which leaves the trailing 0xAA unread.
    EXPECT_EQ(in.GetSize(), 13);

    const Bytes broken = F(2, 6).B(2).I(5).B(1);
    in.SetData(broken);
    in.Skip(4);
    // Two entries are announced and one is there. Called directly, the decoder lets the error out;
    // through the endpoint such a frame only leaves the listener silent.
    EXPECT_THROW(CheckOnlineHandler::Decode(in), Kesto::DecodeError);
}

TEST(Listeners, DoNothingUntilInstalledAndAfterReset) {
    // Clears whatever another test may have installed, since the listeners are shared by the whole
    // program.
    Listeners::Reset();
    Kesto::EndPoint endpoint;
    for (auto& h : CreateAllHandlers()) endpoint.RegisterHandler(std::move(h));
    // Every handler with the defaults: nothing to observe but that nothing breaks.
    for (const Bytes& frame : {Bytes(F(1, 2).B(0)), Bytes(F(3, 11)), Bytes(F(2, 6).B(1).I(1).B(1))})
        endpoint.Dispatch(frame);

    Recorder recorder;
    // A null leaves a default listener in that slot, so frames for it can still be dispatched.
    Listeners::Install(nullptr, &recorder, nullptr);
    // The cast matters: each interface is a separate base with its own address inside Recorder, so
    // the pointers are compared as the same type.
    EXPECT_EQ(&Listeners::Lobby(), static_cast<ILobbyListener*>(&recorder));
    EXPECT_NE(&Listeners::Auth(), static_cast<IAuthListener*>(&recorder));
    endpoint.Dispatch(F(1, 3));
    endpoint.Dispatch(F(2, 3).I(8));
    endpoint.Dispatch(F(3, 11));
    EXPECT_EQ(recorder.Lines, std::vector<std::string>{"leave 8"});

    // Also needed because `recorder` is local and would otherwise stay installed after it is gone.
    Listeners::Reset();
    endpoint.Dispatch(F(2, 3).I(9));
    EXPECT_EQ(recorder.Lines, std::vector<std::string>{"leave 8"});
}

// The names both ends use stand for the numbers on the wire.
TEST(HandlerDecode, NamedCodesAreTheNumbersOnTheWire) {
    // These frames stop soon after the byte under test, since the fields behind it read as zero or
    // empty.
    EXPECT_EQ(DecodeFrame<CheckVersionHandler>(F(30, 1).B(1)).Verdict, VersionVerdict::OutOfDate);
    EXPECT_EQ(DecodeFrame<CheckVersionHandler>(F(30, 1).B(2)).Verdict, VersionVerdict::NotCorrect);
    // The result is the first byte and the login type the second, so 5 is checked here and 3 in
    // the next line.
    EXPECT_EQ(DecodeFrame<SignInHandler>(F(1, 2).B(5).B(3)).Result, SignInResult::DeviceBarred);
    EXPECT_EQ(DecodeFrame<SignInHandler>(F(1, 2).B(2).B(3)).Type, LoginType::Apple);
    EXPECT_EQ(DecodeFrame<CreateAccountHandler>(F(1, 4).B(1)).Code, CreateAccountResult::AccountTaken);
    EXPECT_EQ(DecodeFrame<JoinRoomHandler>(F(2, 2).B(3)).Result, JoinRoomResult::RoomNotFound);
    EXPECT_EQ(DecodeFrame<MatchHandler>(F(3, 1).B(3)).Result, MatchResult::TableFull);
    EXPECT_EQ(DecodeFrame<ReadyHandler>(F(3, 2).B(1)).Result, ReadyResult::NotEnoughHearts);
    EXPECT_EQ(DecodeFrame<SitDownHandler>(F(3, 10).B(1)).Result, SitDownResult::Refused);
    EXPECT_EQ(DecodeFrame<ChatHandler>(F(3, 9).I(1).B(1)).Type, ChatType::Text);
}
