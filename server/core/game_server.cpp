/*
 * Takes in the frames and text queries of each connection, holds them to a ration, and carries out
 * sign-in, account and lobby requests, while game moves are passed on to tables. A binary frame
 * goes from OnBinary through Dispatch to an account handler, or, once a player is signed in, to
 * another node or DispatchPlayer. mClients ties a connection to a player and mPresence ties that
 * player to a session with its connection, table and resume code, so sign-in, takeover and
 * sign-out must change both sides together. Password hashing goes through Background, and its
 * callbacks look the connection up again because it may have closed meanwhile.
 */
#include "server/core/game_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <sodium.h>

#include "net/aes.h"
#include "protocol/c.h"
#include "rules/move_gen.h"
#include "server/core/frame.h"
#include "server/core/password.h"
#include "server/core/text_utils.h"
#include "server/presence/local_presence.h"

namespace {
// Lengths the server accepts for what a client names itself with.
constexpr size_t kMinName = 4;
// New account names and new passwords share the range 4 to 30, while a name that comes with a
// guest, Facebook or Apple sign-in may be as short as 1.
constexpr size_t kMaxName = 30;
constexpr size_t kMaxIdBytes = 128;
constexpr size_t kMaxLocaleBytes = 8;

// All or nothing: a locale that is too long or holds any other character becomes empty instead of
// being cut. "en-US" (5 bytes) is kept, "en-US.UTF-8" (11 bytes) gives "".
std::string CleanLocale(const std::string& s) {
    if (s.size() > kMaxLocaleBytes) return {};
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) return {};
    return s;
}
}  // namespace

// A null slowWork falls back to mInlineWork, and a null presence to a LocalPresence owned by the
// server. mPresence may be bound to *mOwnPresence, so mOwnPresence has to be declared before it in
// the class, as members are initialised in declaration order. A RandomSeed of 0 means a random
// seed; any other value makes mRng repeatable.
GameServer::GameServer(ServerSettings settings, Storage& storage, ServerHost& host, BotRunner& bots,
                       WorkQueue* slowWork, Presence* presence)
    : mSettings(std::move(settings)),
      mStorage(storage),
      mHost(host),
      mBots(bots),
      mSlowWork(slowWork ? *slowWork : mInlineWork),
      mOwnPresence(presence ? nullptr : std::make_unique<LocalPresence>(mSettings)),
      mPresence(presence ? *presence : *mOwnPresence),
      mRng(mSettings.RandomSeed ? mSettings.RandomSeed : std::random_device{}()),
      mAuthPerAddress(mSettings.SignInBurst, mSettings.SignInPerSecond),
      mAlive(std::make_shared<bool>(true)) {
    if (sodium_init() < 0) std::abort();  // no secure random source: refuse to hand out resume codes
    // The dummy password is random and is not kept, only its hash. It is hashed with the same cost
    // limits as new passwords, so that CheckPassword spends comparable time on a name that does
    // not exist.
    uint8_t secret[16];
    randombytes_buf(secret, sizeof secret);
    mDummyHash = Password::Hash(std::string(reinterpret_cast<const char*>(secret), sizeof secret),
                                mSettings.PwHashOpsLimit, mSettings.PwHashMemLimit);
}

// The flag is shared, so whoever holds a copy of mAlive can still read it after the server is
// destroyed and see that it is gone.
GameServer::~GameServer() {
    *mAlive = false;
    if (!mFailedWrites.empty())
        std::fprintf(stderr, "pavoro-server: %zu store writes never landed (the store did not come back)\n",
                     mFailedWrites.size());
}

// Both token buckets start full, so a new connection may use its whole burst at once. A session's
// ConnId of 0 means "no connection", so an id given out here must not be 0.
uint64_t GameServer::OnOpen(std::shared_ptr<Connection> conn, std::string peerAddress) {
    uint64_t id = mNextConn++;
    Client c;
    c.Conn = std::move(conn);
    c.PeerAddress = std::move(peerAddress);
    c.Tokens = mSettings.FloodBurst;
    c.LastRefill = mHost.Now();
    c.AuthTokens = mSettings.AuthBurst;
    c.AuthRefill = c.LastRefill;
    mClients.emplace(id, std::move(c));
    return id;
}

// Detach comes first because it finds the player through the client entry; once the entry is
// erased, the session would keep pointing at a dead connection.
void GameServer::OnClose(uint64_t connId) {
    Detach(connId);
    mClients.erase(connId);
}

// Entries stay in mClients until OnClose removes them. Close must not call OnClose before it
// returns, since erasing the current entry would break this loop.
void GameServer::CloseAll() {
    for (auto& [id, c] : mClients)
        if (c.Conn) c.Conn->Close();
}

// Gives 0 both for an unknown connection and for one where nobody is signed in, so callers test a
// single value.
int32_t GameServer::PlayerOf(uint64_t connId) const {
    auto it = mClients.find(connId);
    return it == mClients.end() ? 0 : it->second.PlayerId;
}

// The player on this connection goes offline. A seat in a running game is kept (the clock
// decides, or a resume takes it back); anything else is given up.
void GameServer::Detach(uint64_t connId) {
    // Safe to call twice for a connection: the first call sets PlayerId to 0 and a second one
    // returns here.
    auto it = mClients.find(connId);
    if (it == mClients.end() || it->second.PlayerId == 0) return;
    int32_t playerId = it->second.PlayerId;
    it->second.PlayerId = 0;
    PlayerSession* s = mPresence.Find(playerId);
    // The session may already belong to a newer connection of the same player. The old connection
    // must then leave the session, the table and the other nodes' view of the player alone.
    if (!s || s->ConnId != connId) return;
    // This has to come after the ownership test above, or closing a replaced connection would
    // report a player offline who is still playing.
    if (mLink) mLink->Online(playerId, false, 0, false);
    if (const int32_t owner = RemoteOwner(s->TableId)) {
        // The owner keeps the seat or gives it up, as it would for a connection of its own.
        mLink->Gone(owner, playerId);
        mPresence.Close(playerId);
        return;
    }
    TableUnit* t = TableOf(playerId);
    // Only a seated player of a running game keeps the session. With ConnId at 0 but the table and
    // resume code still in place, a later sign-in can pick the game up; spectators and players
    // waiting for an opponent fall through and are removed.
    if (t && t->State().Playing && t->State().SeatOf(playerId) >= 0) {
        s->ConnId = 0;
        return;
    }
    RemoveFromTable(playerId);
    mPresence.Close(playerId);
}

// A token bucket: tokens grow with the time since the last message, up to the burst, and each
// admitted message costs one. With a burst of 20 and 5 per second, an empty bucket holds 10 after
// 2 seconds. Refused messages add to Drops, which goes back to 0 only when the bucket is full
// again, so short pauses do not wipe out the count.
bool GameServer::Admit(Client& c) {
    double now = mHost.Now();
    c.Tokens = std::min(mSettings.FloodBurst, c.Tokens + (now - c.LastRefill) * mSettings.FloodRatePerSecond);
    c.LastRefill = now;
    // A connection that has calmed down to a full bucket starts over.
    if (c.Tokens >= mSettings.FloodBurst) c.Drops = 0;
    if (c.Tokens >= 1.0) {
        c.Tokens -= 1.0;
        return true;
    }
    // The connection is dropped once the count reaches the limit, but its client entry stays until
    // OnClose, so the caller's reference remains valid.
    if (++c.Drops >= mSettings.FloodDropsBeforeClose && c.Conn) c.Conn->Drop("over its message ration");
    return false;
}

// A second bucket for the costly account requests, with its rate given as seconds per token: at 30
// seconds per token, 45 seconds earn 1.5 tokens. With a setting of 0 or less nothing is refilled,
// and the connection has only its AuthBurst tries.
bool GameServer::AdmitAuth(Client& c) {
    double now = mHost.Now();
    if (mSettings.AuthSecondsPerToken > 0)
        c.AuthTokens = std::min(mSettings.AuthBurst, c.AuthTokens + (now - c.AuthRefill) / mSettings.AuthSecondsPerToken);
    c.AuthRefill = now;
    if (c.AuthTokens < 1.0) return false;
    c.AuthTokens -= 1.0;
    return true;
}

// The first four bytes are a header: category, flag, the encryption mark that Decrypt tests, and
// one byte that is skipped here. The raw frame travels along with the reader because decrypting
// and forwarding to another node both need the whole of it.
void GameServer::OnBinary(uint64_t connId, const uint8_t* data, size_t size) {
    auto it = mClients.find(connId);
    if (it == mClients.end()) return;
    Client& c = it->second;
    if (size < 4 || size > mSettings.MaxFrameBytes || !Admit(c)) return;
    Kesto::RawBytes in;
    in.SetData(data, size);
    uint8_t category = in.GetByte();
    uint8_t flag = in.GetByte();
    in.Skip(2);
    try {
        Dispatch(connId, c, category, flag, in, data, size);
    } catch (const std::exception&) {
        // A malformed payload (a string running past the end, say) is dropped where it failed.
    }
}

// Control frames draw on the same ration as messages. The result is ignored because there is
// nothing to process, but a flood of them still counts towards the drop limit.
void GameServer::OnControl(uint64_t connId) {
    auto it = mClients.find(connId);
    if (it != mClients.end()) Admit(it->second);
}

// Gives nothing unless the frame has a payload, its third byte is 1, a key is configured and
// decryption succeeds. The clear header is put back in front of the plain text, so the payload
// starts at offset 4, as in an unencrypted frame.
std::optional<std::vector<uint8_t>> GameServer::Decrypt(const uint8_t* data, size_t size) const {
    if (size <= 4 || data[2] != 1 || mSettings.EncryptKey.empty()) return std::nullopt;
    std::vector<uint8_t> cipher(data + 4, data + size);
    auto plain = Kesto::AES::Decrypt(cipher, mSettings.EncryptKey);
    if (!plain) return std::nullopt;
    std::vector<uint8_t> frame(data, data + 4);
    frame.insert(frame.end(), plain->begin(), plain->end());
    return frame;
}

void GameServer::Dispatch(uint64_t connId, Client& c, uint8_t category, uint8_t flag, Kesto::RawBytes& in,
                          const uint8_t* data, size_t size) {
    if (category == C::CategoryAuth) {
        // Sign-out carries no secret, so it needs neither encryption nor a token from the sign-in
        // rations.
        if (flag == C::FlagAuthSignOut) return HandleSignOut(connId);
        // Unknown flags are turned away before the cost of decrypting.
        if (flag != C::FlagAuthSignIn && flag != C::FlagAuthCreateAccount && flag != C::FlagAuthUpdateInfo &&
            flag != C::FlagAuthChangePass)
            return;
        // These carry names and passwords: accepted only encrypted under the shared key.
        auto plain = Decrypt(data, size);
        if (!plain) return;
        // The connection's own bucket is asked first, so a connection that has used up its tries
        // takes nothing from the ration shared by its address.
        if (!AdmitAuth(c) || !mAuthPerAddress.Take(c.PeerAddress, mHost.Now())) {
            // Too many tries on this connection or from its address: refused as a failure,
            // without touching a password or the store.
            if (flag == C::FlagAuthSignIn)
                SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, (*plain).size() > 4 ? (*plain)[4] : 0);
            else if (flag == C::FlagAuthCreateAccount)
                SendTo(connId, Frame(C::CategoryAuth, flag).Byte(CreateAccountResult::Refused).Int(0).Int(0).Str("").Int(0).Int(0).Int(0).Int(0).Bytes());
            else if (flag == C::FlagAuthUpdateInfo)
                SendTo(connId, Frame(C::CategoryAuth, flag).Byte(UpdateInfoResult::Refused).Bytes());
            else SendTo(connId, Frame(C::CategoryAuth, flag).Byte(ChangePasswordResult::WrongOldPassword).Bytes());
            return;
        }
        Kesto::RawBytes p;
        p.SetData(*plain);
        p.Skip(4);
        switch (flag) {
            case C::FlagAuthSignIn: return HandleSignIn(connId, p);
            case C::FlagAuthCreateAccount: return HandleCreateAccount(connId, p);
            case C::FlagAuthUpdateInfo: return HandleUpdateInfo(connId, p);
            case C::FlagAuthChangePass: return HandleChangePassword(connId, p);
        }
        return;
    }
    // Everything else acts for the signed-in player of this connection, and only for them.
    const int32_t me = c.PlayerId;
    if (me == 0) return;
    // When the player's table belongs to another node, the request is handed over there and must
    // not also be run here.
    if (mLink && ForwardIfRemote(me, category, flag, in, data, size)) return;
    DispatchPlayer(me, connId, category, flag, in);
}

// Runs a request for player me, whose identity comes from the caller and not from the payload.
// Flags without a case are ignored, and a payload that is too short throws and is caught in
// OnBinary.
void GameServer::DispatchPlayer(int32_t me, uint64_t connId, uint8_t category, uint8_t flag, Kesto::RawBytes& in) {
    if (category == C::CategoryLobby) {
        switch (flag) {
            case C::FlagLobbyInviteJoinRoom: return HandleInvite(me);
            case C::FlagLobbyJoinRoom: return HandleJoinRoom(me, in.GetLong());
            case C::FlagLobbyLeaveRoom: return HandleLeaveRoom(me);
            case C::FlagLobbySwitchRoom: return HandleSwitchRoom(me);
            case C::FlagLobbyCheckOnline: return HandleCheckOnline(connId, in);
        }
        return;
    }
    if (category == C::CategoryGame) {
        const double now = mHost.Now();
        switch (flag) {
            case C::FlagGameMatch: return HandleMatch(me, in.GetByte());
            case C::FlagGameReady: return HandleReady(me);
            case C::FlagGameTurn: {
                // The bytes are read into variables one after another because C++ does not fix the
                // order in which function arguments are evaluated; calling GetByte inside
                // MakeMove's argument list could swap coordinates.
                int fx = in.GetByte(), fy = in.GetByte(), tx = in.GetByte(), ty = in.GetByte();
                return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.Turn(me, MakeMove(fx, fy, tx, ty), now, ch); });
            }
            case C::FlagGameUndo: return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.Undo(me, now, ch); });
            case C::FlagGameDraw: return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.Draw(me, now, ch); });
            case C::FlagGameLose: return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.Resign(me, now, ch); });
            case C::FlagGameUndoResponse: {
                // Any byte other than Accepted counts as a refusal.
                const bool agree = in.GetByte() == CodeByte(RequestAnswer::Accepted);
                return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.UndoAnswer(me, agree, now, ch); });
            }
            case C::FlagGameDrawResponse: {
                const bool agree = in.GetByte() == CodeByte(RequestAnswer::Accepted);
                return AtTable(me, [&](TableUnit& t, TableChanges& ch) { t.DrawAnswer(me, agree, now, ch); });
            }
            case C::FlagGameChat: {
                uint8_t type = in.GetByte();
                int32_t emoji = in.GetInt();
                std::string text = in.GetString();
                return HandleChat(me, type, emoji, std::move(text));
            }
            case C::FlagGameSitDown: return HandleSitDown(me);
        }
    }
}

void GameServer::OnText(uint64_t connId, std::string_view text) {
    auto it = mClients.find(connId);
    if (it == mClients.end()) return;
    // Every query gets exactly one answer, so the client's queue moves on; refused ones get "".
    if (text.size() > mSettings.MaxFrameBytes || !Admit(it->second)) return SendText(connId, "");
    std::string reply;
    try {
        // PlayerId is 0 when nobody is signed in on this connection, so Query is also called for
        // anonymous clients.
        reply = Query(it->second.PlayerId, text);
    } catch (const std::exception&) {
        // If the query throws, the client still gets its one answer, an empty one.
        reply.clear();
    }
    SendText(connId, std::move(reply));
}

// ---- sending ----

void GameServer::SendTo(uint64_t connId, const std::vector<uint8_t>& frame) {
    // A connection that has gone is skipped silently, so callers that reply late need not check
    // for it.
    auto it = mClients.find(connId);
    if (it != mClients.end() && it->second.Conn) it->second.Conn->SendBinary(frame);
}

void GameServer::SendText(uint64_t connId, std::string text) {
    auto it = mClients.find(connId);
    if (it != mClients.end() && it->second.Conn) it->second.Conn->SendText(std::move(text));
}

// Uses the local connection if there is one, otherwise the node the player is connected to. A
// player with neither gets nothing and the frame is not kept; one who returns to a table is sent
// the match state by CompleteSignIn.
void GameServer::SendToPlayer(int32_t playerId, const std::vector<uint8_t>& frame) {
    PlayerSession* s = mPresence.Find(playerId);
    if (!s) return;
    if (s->ConnId != 0) SendTo(s->ConnId, frame);
    else if (s->Node != 0 && mLink) mLink->Direct(s->Node, playerId, frame);
}

// Depends on the version that VersionOk stored for the player's connection on this node. Without a
// session or a local connection the answer is false, as for an older client.
bool GameServer::WithholdsDeal(int32_t playerId) const {
    const PlayerSession* s = mPresence.Find(playerId);
    if (!s) return false;
    auto c = mClients.find(s->ConnId);
    return c != mClients.end() && c->second.ClientVersion >= C::WithheldDealVersion;
}

bool GameServer::IsOnline(int32_t playerId) const {
    return mPresence.IsOnline(playerId);
}

// Resume codes let a connection take over a live session, so they come from the OS's secure source.
int32_t GameServer::NewResumeCode() { return static_cast<int32_t>(randombytes_uniform(0x7FFFFFFE)) + 1; }

// Whole days since the Unix epoch, so the day changes at midnight UTC: second 86399 is day 0 and
// second 86400 is day 1.
int32_t GameServer::Today() const { return static_cast<int32_t>(mHost.UnixNow() / 86400); }

// Numbers the stretches of GiftEverySeconds since the Unix epoch. With 14400 seconds, time 100000
// falls in period 6 and period 7 begins at 100800. It gives -1 when no interval is set, which
// CompleteSignIn takes as "no waiting between gifts".
int32_t GameServer::GiftPeriod() const {
    if (mSettings.GiftEverySeconds <= 0) return -1;
    return static_cast<int32_t>(mHost.UnixNow() / mSettings.GiftEverySeconds);
}

// ---- auth ----

bool GameServer::VersionOk(uint64_t connId, int32_t version) {
    if (version >= mSettings.MinClientVersion) {
        // Kept on the connection because WithholdsDeal later chooses by it what the client is
        // sent. A refused version is not stored.
        if (auto it = mClients.find(connId); it != mClients.end()) it->second.ClientVersion = version;
        return true;
    }
    // Verdict 1: out of date. Verdict 0 is never sent: the client would sign in again at once.
    SendTo(connId, Frame(C::CategoryCheckVersion, C::FlagAuthCheckVersion).Byte(VersionVerdict::OutOfDate).Bytes());
    return false;
}

// Must hold the same fields in the same order as the success frame in CompleteSignIn, with zeros
// and an empty string for the player's data, so that the client can read both with one layout.
void GameServer::SendSignInRefusal(uint64_t connId, SignInResult result, uint8_t loginType) {
    SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthSignIn)
                       .Byte(result)
                       .Byte(loginType)
                       .Int(0)
                       .Int(0)
                       .Str("")
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .Long(0)
                       .Byte(0)
                       .Bytes());
}

// Reads the fields common to all methods, then those of the chosen one. Guest, Facebook and Apple
// players are found or created at once and go to FinishSignIn; an account goes through
// CheckPassword, which replies by itself when the hash has been checked.
void GameServer::HandleSignIn(uint64_t connId, Kesto::RawBytes& in) {
    uint8_t method = in.GetByte();
    in.GetByte();  // OS
    int32_t version = in.GetInt();
    int32_t resumeCode = in.GetInt();
    // The last branch below takes whatever is left as Apple, so Apple has to remain the highest
    // LoginType, and a new type needs a branch of its own.
    if (method > CodeByte(LoginType::Apple)) return;
    if (!VersionOk(connId, version)) return;

    std::optional<PlayerRecord> player;
    std::string locale;
    const int64_t now = mHost.UnixNow();
    // Finds the player with this provider id or creates one. It captures locale by reference, so
    // each branch must set locale before calling it. An unusable id or a failed creation gives no
    // player, which ends in a refusal.
    auto createProvider = [&](PlayerKind kind, const std::string& providerId, std::string name,
                              const std::string& email) -> std::optional<PlayerRecord> {
        if (providerId.empty() || providerId.size() > kMaxIdBytes || !ServerText::IsValidText(providerId))
            return std::nullopt;
        // A returning player keeps the stored record; the name and email sent this time are not
        // used.
        if (auto found = mStorage.FindByProvider(kind, providerId)) return found;
        name = ServerText::Trim(name);
        // An unusable name does not stop the sign-in: it is replaced by "Player" and five digits,
        // such as Player48213.
        if (!ServerText::IsCleanName(name, 1, kMaxName))
            name = "Player" + std::to_string(std::uniform_int_distribution<int>(10000, 99999)(mRng));
        NewPlayer np;
        np.Kind = kind;
        np.ProviderId = providerId;
        np.UserName = name;
        np.Locale = locale;
        np.Email = ServerText::IsCleanName(email, 0, 100) ? email : std::string();
        np.Heart = mSettings.StartHearts;
        np.Elo = mSettings.StartElo;
        np.Now = now;
        // An id of 0 means the store did not create the player. Otherwise the record is read back,
        // so the caller gets it as it was stored.
        int32_t id = mStorage.CreatePlayer(np);
        return id ? mStorage.GetPlayer(id) : std::nullopt;
    };

    if (method == CodeByte(LoginType::Guest)) {
        // For a guest the device id is the provider id, so signing in again from the same device
        // finds the same guest.
        std::string device = in.GetString();
        std::string name = in.GetString();
        locale = CleanLocale(in.GetString());
        player = createProvider(PlayerKind::Guest, device, name, "");
    } else if (method == CodeByte(LoginType::Account)) {
        std::string account = ServerText::Trim(in.GetString());
        std::string password = in.GetString();
        locale = CleanLocale(in.GetString());
        // More than 120 bytes (4 * 30) is refused here, before any store lookup, hash or charge to
        // the password rations.
        if (account.size() > 4 * kMaxName)
            return SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, method);
        return CheckPassword(connId, account, password, resumeCode, locale);
    } else if (method == CodeByte(LoginType::Facebook)) {
        // Read only to move past the field; the player is identified by fbId.
        std::string device = in.GetString();
        std::string fbId = in.GetString();
        std::string fbName = in.GetString();
        locale = CleanLocale(in.GetString());
        (void)device;
        player = createProvider(PlayerKind::Facebook, fbId, fbName, "");
    } else {
        std::string device = in.GetString();
        std::string appleId = in.GetString();
        std::string name = in.GetString();
        std::string email = in.GetString();
        locale = CleanLocale(in.GetString());
        (void)device;
        player = createProvider(PlayerKind::Apple, appleId, name, email);
    }
    if (!player) return SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, method);
    FinishSignIn(connId, *player, method, resumeCode, locale);
}

// An account sign-in. Tries are rationed per peer address and per account name (known or not),
// and an unknown name is verified against a dummy hash: a refusal tells nothing of whether the
// account exists, by its reply or by its time. A sign-in that shows a resume code the account
// was given lately comes from one of its own devices: it is rationed by that device's own
// count, so that an attacker who keeps the account's shared lock closed does not lock its owner
// out, and the owner's sign-ins do not reopen that lock to the attacker. Keys are only charged
// for tries the hashing queue took, so the rations grow no faster than hashes can run.
void GameServer::CheckPassword(uint64_t connId, const std::string& account, const std::string& password,
                               int32_t resumeCode, const std::string& locale) {
    constexpr uint8_t kMethod = CodeByte(LoginType::Account);
    auto cit = mClients.find(connId);
    if (cit == mClients.end()) return;
    // Only ASCII letters are folded, so tries for "Bob" and "BOB" count against one key. The store
    // lookup below still gets the name as it was typed.
    std::string accountKey = account;
    for (char& ch : accountKey)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // A copy, because the callback needs the address even if the client entry has been erased by
    // then.
    const std::string addressKey = cit->second.PeerAddress;
    const double now = mHost.Now();
    // Looked up before any ration is asked, for every name alike: a refusal costs the same time
    // whether the account exists or not.
    std::string hash;
    auto player = mStorage.FindByLogin(account, &hash);
    const bool known = player && mPresence.KnowsResumeCode(player->Id, resumeCode);
    PasswordRation& tries = known ? mPresence.DeviceTries() : mPresence.AccountTries();
    // Each remembered code has its own count: for account "bob" and code 1234 the key is
    // "bob#1234", while other tries share the key "bob".
    const std::string triesKey = known ? accountKey + "#" + std::to_string(resumeCode) : accountKey;
    if (!tries.Allows(triesKey, now) || !mPresence.AddressTries().Allows(addressKey, now))
        return SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, kMethod);
    // An unknown name goes through the same queue and hash check. Its id of 0 makes the callback
    // refuse it whatever the check says.
    if (!player) hash = mDummyHash;
    const int32_t id = player ? player->Id : 0;
    // Charged before queuing, so that tries still waiting for their hash already count, and so
    // that the callback's Forget and Refund find a charge to undo.
    tries.Charge(triesKey, now);
    mPresence.AddressTries().Charge(addressKey, now);
    // The first function works only on its own copies and touches no server state, so it can run
    // apart from the server's own work. Everything that uses clients, presence or storage is left
    // to the second.
    bool queued = Background([hash, password] { return Password::Verify(hash, password); },
                             [this, connId, id, resumeCode, locale, known, triesKey, addressKey](bool ok) {
                                 PasswordRation& tries = known ? mPresence.DeviceTries() : mPresence.AccountTries();
                                 if (ok && id != 0) {
                                     // The right password clears all counted tries for this key,
                                     // but the address gets back only this one charge, so failures
                                     // against other accounts from there still count. This is done
                                     // before the connection test, so it holds even if the client
                                     // has left.
                                     tries.Forget(triesKey);
                                     mPresence.AddressTries().Refund(addressKey);
                                 }
                                 if (!mClients.count(connId)) return;
                                 // Read again because the record may have changed or gone while
                                 // the hash was running.
                                 auto p = ok && id != 0 ? mStorage.GetPlayer(id) : std::nullopt;
                                 if (!p)
                                     return SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, kMethod);
                                 FinishSignIn(connId, *p, kMethod, resumeCode, locale);
                             });
    if (queued) return;
    // The hashing queue is full: refused at once, and not held against the account.
    tries.Refund(triesKey);
    mPresence.AddressTries().Refund(addressKey);
    SendSignInRefusal(connId, SignInResult::WrongAccountOrPassword, kMethod);
}

// Decides whether a proven player may take this connection. A player live on another connection,
// here or on another node, is handed over only for that session's current resume code; signing in
// again on the same connection, or while offline, needs none.
void GameServer::FinishSignIn(uint64_t connId, const PlayerRecord& player, uint8_t method, int32_t resumeCode,
                              const std::string& locale) {
    // The account is live on another connection: only its own resume code may take it over.
    PlayerSession* s = mPresence.Find(player.Id);
    if (s && s->ConnId != 0 && s->ConnId != connId) {
        // NewResumeCode gives 1 to 2147483646, never 0, so a client that sends 0 for "no code"
        // cannot match.
        if (resumeCode == 0 || resumeCode != s->ResumeCode) return SendSignInRefusal(connId, SignInResult::AlreadySignedIn, method);
        uint64_t old = s->ConnId;
        auto oc = mClients.find(old);
        if (oc != mClients.end()) {
            // Cleared before closing, so that the old connection's OnClose finds no player to
            // detach and leaves the session and its seat to the new connection.
            oc->second.PlayerId = 0;
            if (oc->second.Conn) oc->second.Conn->Close();
        }
        s->ConnId = 0;
    } else if (!s || s->ConnId == 0) {
        // Live on another node: the same rule, with the code that node holds.
        if (auto matches = mPresence.ResumeCodeMatchesElsewhere(player.Id, resumeCode); matches && !*matches)
            return SendSignInRefusal(connId, SignInResult::AlreadySignedIn, method);
    }
    CompleteSignIn(connId, player, method, resumeCode, locale);
}

// Binds the player to the connection and sends the success frame, then any game to return to. The
// resume code parameter is unnamed because FinishSignIn has already judged it.
void GameServer::CompleteSignIn(uint64_t connId, const PlayerRecord& p, uint8_t loginType, int32_t,
                                const std::string& locale) {
    auto cit = mClients.find(connId);
    if (cit == mClients.end()) return;
    // Another player signed in on this connection before gives way first.
    if (cit->second.PlayerId != 0 && cit->second.PlayerId != p.Id) Detach(connId);
    cit->second.PlayerId = p.Id;
    PlayerSession& s = mPresence.Open(p.Id);
    s.ConnId = connId;
    // Each sign-in gets a new code, which replaces the one a takeover is compared with. It is
    // recorded with IssuedResumeCode so that CheckPassword can later recognise this device.
    s.ResumeCode = NewResumeCode();
    mPresence.IssuedResumeCode(p.Id, s.ResumeCode);
    // Every other node hears of it; one that held this player's connection closes it, and the
    // owner of the player's table sends it here.
    if (mLink) mLink->Online(p.Id, true, s.ResumeCode, true);
    mStorage.TouchPlayer(p.Id, locale, mHost.UnixNow());
    // Read after TouchPlayer so that the reply shows the record as it now stands; if the read
    // fails, the record passed in is used.
    auto fresh = mStorage.GetPlayer(p.Id);
    const PlayerRecord& r = fresh ? *fresh : p;
    // The last byte is 1 when GiftHearts is above 0 and the current period differs from the
    // player's GiftDay, or no interval is set. In period 6, a GiftDay of 5 gives 1 and a GiftDay
    // of 6 gives 0.
    SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthSignIn)
                       .Byte(SignInResult::Success)
                       .Byte(loginType)
                       .Int(r.Id)
                       .Int(s.ResumeCode)
                       .Str(r.UserName)
                       .Int(r.Heart)
                       .Int(r.Elo)
                       .Int(r.EloDark)
                       .Int(r.FriendVersion)
                       .Int(mStorage.FollowerCount(r.Id))
                       .Long(r.Avatar)
                       .Byte((GiftPeriod() < 0 || r.GiftDay != GiftPeriod()) && mSettings.GiftHearts > 0 ? 1 : 0)
                       .Bytes());
    // Seated in a running game at a table elsewhere: its owner sends it here; one that died is
    // claimed from here.
    if (mLink && !TableOf(p.Id) && s.TableId == 0)
        if (auto seat = mLink->SeatOf(p.Id); seat && !mTables.count(seat->first)) {
            s.TableId = seat->first;
            // Creates the entry if this node did not know the table yet. Owner is then 0 and is
            // filled in below; an owner already on record is kept.
            RemoteTable& rt = mRemote[seat->first];
            if (rt.Owner == 0) rt.Owner = seat->second;
            if (!mLink->Alive(rt.Owner)) rt.Orphaned = true;
        }
    // Back at the table it was seated at (a reconnect during a game).
    if (TableUnit* t = TableOf(p.Id)) SendTo(connId, t->MatchStartFrame(mHost.Now(), WithholdsDeal(p.Id)));
}

// Checks the input and the two cheap store conditions first, then hashes, then creates the player
// and signs it in. The store has the last word on the name and the device limit, since both can
// change while the hash is running.
void GameServer::HandleCreateAccount(uint64_t connId, Kesto::RawBytes& in) {
    in.GetByte();  // OS
    int32_t version = in.GetInt();
    std::string device = in.GetString();
    std::string account = ServerText::Trim(in.GetString());
    std::string password = ServerText::Trim(in.GetString());
    std::string locale = CleanLocale(in.GetString());
    if (!VersionOk(connId, version)) return;
    // Captures by value because the hashing callback uses it after this function has returned.
    // Without a player it sends the same fields as zeros and an empty name.
    auto reply = [this, connId](CreateAccountResult code, const PlayerRecord* p, int32_t resume) {
        SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthCreateAccount)
                           .Byte(code)
                           .Int(p ? p->Id : 0)
                           .Int(resume)
                           .Str(p ? p->UserName : std::string())
                           .Int(p ? p->Heart : 0)
                           .Int(p ? p->Elo : 0)
                           .Int(p ? p->EloDark : 0)
                           .Int(p ? p->FriendVersion : 0)
                           .Bytes());
    };
    if (device.empty() || device.size() > kMaxIdBytes || !ServerText::IsCleanName(account, kMinName, kMaxName) ||
        !ServerText::IsCleanName(password, kMinName, kMaxName))
        return reply(CreateAccountResult::Refused, nullptr, 0);
    // Asked before hashing, so that a device already at its limit does not cost a hash.
    if (mStorage.CountAccountsCreatedBy(device) >= mSettings.MaxAccountsPerDevice)
        return reply(CreateAccountResult::DeviceBarred, nullptr, 0);
    if (mStorage.FindByLogin(account)) return reply(CreateAccountResult::AccountTaken, nullptr, 0);
    const uint64_t ops = mSettings.PwHashOpsLimit;
    const size_t mem = mSettings.PwHashMemLimit;
    bool queued = Background([password, ops, mem] { return Password::Hash(password, ops, mem); },
               [this, connId, device, account, locale, reply](std::string hash) mutable {
                   if (!mClients.count(connId)) return;
                   // An empty string is how a failed hash is reported; it must not be stored as a
                   // password hash.
                   if (hash.empty()) return reply(CreateAccountResult::Refused, nullptr, 0);
                   NewPlayer np;
                   np.Kind = PlayerKind::Account;
                   np.Login = account;
                   np.PasswordHash = hash;
                   np.UserName = account;
                   np.Locale = locale;
                   np.CreatedByDevice = device;
                   np.Heart = mSettings.StartHearts;
                   np.Elo = mSettings.StartElo;
                   np.Now = mHost.UnixNow();
                   // Counted again as it is created: another creation from this device may have finished meanwhile.
                   const CreatedPlayer created = mStorage.CreateAccount(np, mSettings.MaxAccountsPerDevice);
                   if (created.DeviceBarred) return reply(CreateAccountResult::DeviceBarred, nullptr, 0);
                   const int32_t id = created.Id;
                   if (id == 0) return reply(CreateAccountResult::AccountTaken, nullptr, 0);  // taken in the meantime (unique constraint)
                   auto p = mStorage.GetPlayer(id);
                   if (!p) return reply(CreateAccountResult::Refused, nullptr, 0);
                   // The new account is signed in on this connection.
                   auto cit = mClients.find(connId);
                   // Whoever was signed in here must give way first, or that player's session
                   // would still point at a connection that now belongs to the new account.
                   if (cit->second.PlayerId != 0) Detach(connId);
                   cit->second.PlayerId = id;
                   PlayerSession& s = mPresence.Open(id);
                   s.ConnId = connId;
                   s.ResumeCode = NewResumeCode();
                   mPresence.IssuedResumeCode(id, s.ResumeCode);
                   reply(CreateAccountResult::Success, &*p, s.ResumeCode);
               });
    if (!queued) reply(CreateAccountResult::Refused, nullptr, 0);  // the hashing queue is full
}

// Unlike a lost connection, signing out gives up the seat even in a running game. The table is
// left before the session is closed, because the session is what links a player to a table.
void GameServer::HandleSignOut(uint64_t connId) {
    auto cit = mClients.find(connId);
    if (cit == mClients.end() || cit->second.PlayerId == 0) return;
    int32_t playerId = cit->second.PlayerId;
    if (mLink) mLink->Online(playerId, false, 0, false);
    RemoveFromTable(playerId);
    mPresence.Close(playerId);
    cit->second.PlayerId = 0;
    SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthSignOut).Bytes());
}

void GameServer::HandleUpdateInfo(uint64_t connId, Kesto::RawBytes& in) {
    int32_t me = PlayerOf(connId);
    if (me == 0) return;
    std::string userName = ServerText::Trim(in.GetString());
    std::string birthday = ServerText::Trim(in.GetString());
    std::string email = ServerText::Trim(in.GetString());
    uint8_t gender = in.GetByte();
    // A birthday is optional. Only its shape is checked: ten characters, digits or dashes, with
    // dashes in third and sixth place, such as 01-02-2000.
    bool birthdayOk = birthday.empty() || (birthday.size() == 10 && birthday[2] == '-' && birthday[5] == '-' &&
                                           std::all_of(birthday.begin(), birthday.end(), [](char c) {
                                               return (c >= '0' && c <= '9') || c == '-';
                                           }));
    // The store call stands last, so nothing is written unless every field has passed. A failed
    // write is reported as a refusal too.
    bool ok = ServerText::IsCleanName(userName, kMinName, kMaxName) && birthdayOk &&
              ServerText::IsCleanName(email, 0, 100) && gender <= 2 &&
              mStorage.UpdateProfile(me, userName, birthday, email, gender);
    SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthUpdateInfo)
                       .Byte(ok ? UpdateInfoResult::Success : UpdateInfoResult::Refused)
                       .Bytes());
}

void GameServer::HandleChangePassword(uint64_t connId, Kesto::RawBytes& in) {
    int32_t me = PlayerOf(connId);
    if (me == 0) return;
    std::string oldPass = ServerText::Trim(in.GetString());
    std::string newPass = ServerText::Trim(in.GetString());
    // Without a stored password hash there is nothing to check the old password against, so the
    // request is refused before any hashing.
    auto hash = mStorage.PasswordHash(me);
    if (!hash || !ServerText::IsCleanName(newPass, kMinName, kMaxName)) {
        SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthChangePass).Byte(ChangePasswordResult::WrongOldPassword).Bytes());
        return;
    }
    const uint64_t ops = mSettings.PwHashOpsLimit;
    const size_t mem = mSettings.PwHashMemLimit;
    bool queued = Background(
        [old = *hash, oldPass, newPass, ops, mem] {
            // Checks the old password and hashes the new one in a single job. An empty result
            // stands for a wrong old password or a failed hash, and the callback answers both
            // alike.
            return Password::Verify(old, oldPass) ? Password::Hash(newPass, ops, mem) : std::string();
        },
        [this, connId, me](std::string fresh) {
            // During the hashing the client may have left, signed out or signed in as someone
            // else. The password is then not changed and no reply is sent.
            if (PlayerOf(connId) != me) return;
            bool ok = !fresh.empty() && mStorage.SetPasswordHash(me, fresh);
            SendTo(connId, Frame(C::CategoryAuth, C::FlagAuthChangePass)
                               .Byte(ok ? ChangePasswordResult::Success : ChangePasswordResult::WrongOldPassword)
                               .Bytes());
        });
    if (!queued)  // the hashing queue is full
        SendTo(connId,
               Frame(C::CategoryAuth, C::FlagAuthChangePass).Byte(ChangePasswordResult::WrongOldPassword).Bytes());
}

// ---- lobby ----

void GameServer::HandleCheckOnline(uint64_t connId, Kesto::RawBytes& in) {
    // The count in the request is limited twice, by MaxCheckOnlineIds and by the bytes that are
    // there: a count of 5 followed by 12 bytes yields 3 ids. The reply states the number read and
    // keeps the order of the request, repeats included.
    int n = std::min<int>(in.GetByte(), C::MaxCheckOnlineIds);
    std::vector<int32_t> ids;
    for (int i = 0; i < n && in.Length() - in.GetSize() >= 4; ++i) ids.push_back(in.GetInt());
    Frame f(C::CategoryLobby, C::FlagLobbyCheckOnline);
    f.Byte(static_cast<uint8_t>(ids.size()));
    for (int32_t id : ids) f.Int(id).Byte(IsOnline(id) ? OnlineStatus::Online : OnlineStatus::Offline);
    SendTo(connId, f.Bytes());
}

void GameServer::HandleInvite(int32_t playerId) {
    TableUnit* unit = TableOf(playerId);
    // Only a player who sits alone at a table may invite, since the invitation offers the other
    // seat.
    if (!unit || unit->State().SeatOf(playerId) < 0 || unit->State().TakenSeats() != 1) return;
    const GameTable* t = &unit->State();
    PlayerSession& s = *mPresence.Find(playerId);
    double now = mHost.Now();
    // The client allows one invitation per 10 seconds; hold the server to the same pace.
    if (now - s.LastInviteAt < 10.0) return;
    // Set before the store is read, so an attempt that fails there also uses up the 10 seconds.
    s.LastInviteAt = now;
    auto p = mStorage.GetPlayer(playerId);
    if (!p) return;
    auto frame = Frame(C::CategoryLobby, C::FlagLobbyInviteJoinRoom)
                     .Long(t->Id)
                     .Str(p->UserName)
                     .Int(t->IsTovik ? p->EloDark : p->Elo)
                     .Byte(t->IsTovik ? GameType::Covered : GameType::Standard)
                     .Bytes();
    std::vector<int32_t> invited;
    mPresence.ForEach([&](int32_t id, PlayerSession& session) {
        // Goes to players connected to this node who are at no table, leaving out the inviter.
        // Players on other nodes are reached through mLink below.
        if (id != playerId && session.ConnId != 0 && session.TableId == 0) {
            SendTo(session.ConnId, frame);
            invited.push_back(id);
        }
    });
    // The table remembers who was invited; HandleJoinRoom later asks it through TakeInvitation to
    // tell an accepted challenge from a visit.
    unit->SetInvited(std::move(invited));
    if (mLink) mLink->Invite(unit->Id(), playerId, frame);
}

void GameServer::HandleJoinRoom(int32_t playerId, int64_t roomId) {
    // A table with no seat taken is reported as not found, even if it still has an entry.
    auto it = mTables.find(roomId);
    if (it == mTables.end() || it->second.State().TakenSeats() == 0) {
        SendToPlayer(playerId, Frame(C::CategoryLobby, C::FlagLobbyJoinRoom).Byte(JoinRoomResult::RoomNotFound).Bytes());
        return;
    }
    TableUnit& t = it->second;
    // Already at this table, so nothing changes and the match state is simply sent again. It also
    // means that a current table found below is a different one from t.
    if (t.State().SeatOf(playerId) >= 0 || t.State().IsSpectator(playerId)) {
        SendToPlayer(playerId, t.MatchStartFrame(mHost.Now(), WithholdsDeal(playerId)));
        return;
    }
    TableUnit* current = TableOf(playerId);
    if (current && current->State().Playing && current->State().SeatOf(playerId) >= 0)
        return;  // finish or leave that game first
    // An accepted challenge: the challenger still waits alone, so the free seat is the joiner's.
    const bool challenged = t.TakeInvitation(playerId);
    // The old table is left only after the checks above have passed, so a refused join does not
    // cost the player their place.
    if (current) RemoveFromTable(playerId);
    TableChanges changes;
    // The seat count is tested in case the challenger's table filled up or emptied since the
    // invitation. If it did, or the store has no record to seat, the player joins as a spectator
    // instead.
    if (challenged && t.State().TakenSeats() == 1) {
        if (auto p = SeatedFromStore(playerId, t.State().IsTovik)) {
            t.Seat(*p, mHost.Now(), changes);
            return Apply(t.Id(), changes);
        }
    }
    // Table methods note what happened in changes, and nothing reaches the players until Apply is
    // given them.
    t.AddSpectator(playerId, mHost.Now(), changes);
    Apply(t.Id(), changes);
}

void GameServer::HandleLeaveRoom(int32_t playerId) { RemoveFromTable(playerId); }

void GameServer::HandleSwitchRoom(int32_t playerId) {
    TableUnit* t = TableOf(playerId);
    if (!t || t->State().SeatOf(playerId) < 0) return;
    // Both values are copied out first because the table may no longer exist once the player has
    // left it. The old id is passed to HandleMatch so that it knows which table was just left.
    bool tovik = t->State().IsTovik;
    int64_t old = t->Id();
    RemoveFromTable(playerId);
    HandleMatch(playerId, CodeByte(tovik ? GameType::Covered : GameType::Standard), old);
}

// The pointer leads into mTables and is good only as long as that table stays there, so it should
// not be kept across calls that may remove tables.
const GameTable* GameServer::FindTable(int64_t id) const {
    auto t = mTables.find(id);
    return t == mTables.end() ? nullptr : &t->second.State();
}

// Null when the player has no session, sits at no table, or sits at one that is not held in this
// node's mTables.
const GameTable* GameServer::TableOfPlayer(int32_t playerId) const {
    PlayerSession* s = mPresence.Find(playerId);
    return s ? FindTable(s->TableId) : nullptr;
}

// Looks the bot player up once and keeps its id, creating it the first time. If creation fails the
// id stays 0, which also means "not looked up yet", so the next call tries again.
int32_t GameServer::BotId() {
    if (mBotId) return mBotId;
    const std::string providerId = "pavoro-bot";
    if (auto p = mStorage.FindByProvider(PlayerKind::Bot, providerId)) return mBotId = p->Id;
    NewPlayer np;
    np.Kind = PlayerKind::Bot;
    np.ProviderId = providerId;
    np.UserName = "Robot";
    np.Heart = 0;
    np.Elo = mSettings.StartElo;
    np.Now = mHost.UnixNow();
    mBotId = mStorage.CreatePlayer(np);
    return mBotId;
}
