#pragma once
#include <cstdint>
#include <string>

#include "server/bot/bot_level.h"

// Every tunable of the server in one record; main() fills it from the command line, tests set
// fields directly.
struct ServerSettings {
    // Seed of the server's own choices (guest names, colours, table picks, bot seeds); 0 takes
    // one from the system. Fixed only where a run must repeat exactly (fuzzing).
    uint32_t RandomSeed = 0;
    // Key text of the encrypted auth messages; must equal the client's. No built-in value: it
    // comes from the settings file among the assets or from --key, and while it is empty no
    // encrypted message is accepted.
    std::string EncryptKey;
    // Clients below this protocol version are told to update.
    int32_t MinClientVersion = 1;

    // A new player's purse and ratings.
    int32_t StartHearts = 10;
    int32_t StartElo = 1200;
    // Accounts one device may create before it is refused.
    int32_t MaxAccountsPerDevice = 3;
    // Hearts of the gift, of one rewarded ad, and how many ads pay per day.
    int32_t GiftHearts = 5;
    // A player's gift comes once in each period of this many seconds (a day); 0 grants it every
    // time it is asked for (the client asks once each time its gift dialog opens).
    int64_t GiftEverySeconds = 86400;
    int32_t RewardedAdHearts = 1;
    int32_t RewardedAdDailyCap = 5;

    // Seconds a lone player waits before the bot sits down; 0 = never.
    double BotWaitSeconds = 8.0;
    // The bot's thinking budget, and the least time it takes before answering (so a human sees
    // the move as a reply rather than an echo).
    double BotThinkSeconds = 0.5;
    double BotMinDelaySeconds = 0.3;
    ::BotLevel BotLevel = ::BotLevel::Normal;
    // Threads one answer of the hard level searches with while the bot pool has cores to spare.
    int32_t BotThreads = 1;
    // The bot's transposition table: 2^BotTableBits entries of 16 bytes, kept from move to move
    // on each bot thread; 0 keeps each level's own (hard: 2^19, 8 MB).
    int32_t BotTableBits = 0;

    // Clocks: each player's game time and the longest single turn.
    int32_t GameSeconds = 900;
    int32_t TurnSeconds = 120;
    // A game that reaches this many moves is drawn by force.
    int32_t MaxMoves = 300;

    // Password hashing cost (libsodium's interactive limits by default; tests lower them).
    uint64_t PwHashOpsLimit = 2;
    size_t PwHashMemLimit = 64u * 1024u * 1024u;

    // Inbound limits: largest frame or query, and a token bucket per connection.
    size_t MaxFrameBytes = 2048;
    double FloodRatePerSecond = 20.0;
    double FloodBurst = 40.0;
    // Encrypted auth messages (which may hash a password) per connection: a burst, then one per
    // this many seconds.
    double AuthBurst = 5.0;
    double AuthSecondsPerToken = 5.0;
    // Messages dropped by the bucket before the connection is closed.
    int32_t FloodDropsBeforeClose = 200;

    // Hostile clients. Connections served at once (past it a new one is turned away with a
    // close reason); bytes waiting to go out on one connection before it is dropped (a client
    // that never reads); seconds without a message or a ping before a connection is closed (the
    // client pings when the server has been quiet, and after 150 s without a send).
    int32_t MaxConnections = 10000;
    size_t SendQueueMaxBytes = 1u << 20;
    double IdleSeconds = 400.0;
    // Liveness: a connection from which nothing has come this long (no message, ping or pong) is
    // pinged, and dropped when nothing comes within the answer time, so that a client whose
    // machine or network stalled frees its seat after these plus the table's reconnect grace.
    double PingQuietSeconds = 15.0;
    double PingAnswerSeconds = 10.0;
    // Per peer address (IPv6 by its /64): new connections, a burst then so many a second, and
    // how many may be open at once, checked as a connection is accepted, before anything is
    // read from it (a refused one is closed at once); sign-ins and the other password messages,
    // a burst then so many a second. Generous enough for a school or a carrier's shared address
    // (hundreds of players, all of them reconnecting after a restart within a minute), tight
    // enough that a client reconnecting as fast as it is closed costs next to nothing. Behind a
    // proxy that hides the players' addresses, set ConnectBurst and SignInBurst to 0 (no limit).
    double ConnectBurst = 60.0;
    double ConnectPerSecond = 10.0;
    int32_t MaxConnectionsPerAddress = 500;
    double SignInBurst = 100.0;
    double SignInPerSecond = 5.0;
    // Password tries per account and per peer address: after the free failures each further
    // one doubles the wait before the next try, from FailDelaySeconds up to FailMaxDelaySeconds
    // (AccountMaxDelaySeconds for an account's lock, which an attacker can keep closed: a device
    // the account has signed in on before is rationed on its own, and any other waits a few
    // minutes at most); failures are forgotten FailForgetSeconds after the last.
    int32_t AccountFreeFailures = 3;
    int32_t AddressFreeFailures = 10;
    double FailDelaySeconds = 1.0;
    double FailMaxDelaySeconds = 300.0;
    double AccountMaxDelaySeconds = 180.0;
    double FailForgetSeconds = 3600.0;
    // Threads that hash passwords, and hashing jobs that may wait for one (past it, refused).
    int32_t PwHashThreads = 2;
    int32_t PwHashQueueMax = 16;

    // Country code answered to "getLocationCode" for a player who has none yet.
    std::string DefaultLocale;
    // Chat texts are cut to this many characters.
    int32_t ChatMaxChars = 100;
};
