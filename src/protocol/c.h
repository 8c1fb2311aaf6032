#pragma once
#include <cstdint>

// Message categories and flags of the binary game protocol, and the client's other fixed numbers.
// Shared with the server, so both ends speak the same catalogue.
class C {
public:
    // Categories.
    static constexpr uint8_t CategorySystem = 0;
    static constexpr uint8_t CategoryAuth = 1;
    static constexpr uint8_t CategoryLobby = 2;
    static constexpr uint8_t CategoryGame = 3;
    static constexpr uint8_t CategoryCheckVersion = 30;

    // Auth flags (the version verdict uses FlagAuthCheckVersion under CategoryCheckVersion).
    static constexpr uint8_t FlagAuthCheckVersion = 1;
    static constexpr uint8_t FlagAuthSignIn = 2;
    static constexpr uint8_t FlagAuthSignOut = 3;
    static constexpr uint8_t FlagAuthCreateAccount = 4;
    static constexpr uint8_t FlagAuthUpdateInfo = 5;
    static constexpr uint8_t FlagAuthChangePass = 6;

    // Lobby flags.
    static constexpr uint8_t FlagLobbyInviteJoinRoom = 1;
    static constexpr uint8_t FlagLobbyJoinRoom = 2;
    static constexpr uint8_t FlagLobbyLeaveRoom = 3;
    static constexpr uint8_t FlagLobbyViewerUpdate = 4;
    static constexpr uint8_t FlagLobbySwitchRoom = 5;
    static constexpr uint8_t FlagLobbyCheckOnline = 6;
    static constexpr uint8_t FlagLobbyFriendVersionUpdate = 7;

    // Game flags.
    static constexpr uint8_t FlagGameMatch = 1;
    static constexpr uint8_t FlagGameReady = 2;
    static constexpr uint8_t FlagGameTurn = 3;
    static constexpr uint8_t FlagGameUndo = 4;
    static constexpr uint8_t FlagGameDraw = 5;
    static constexpr uint8_t FlagGameLose = 6;
    static constexpr uint8_t FlagGameUndoResponse = 7;
    static constexpr uint8_t FlagGameDrawResponse = 8;
    static constexpr uint8_t FlagGameChat = 9;
    static constexpr uint8_t FlagGameSitDown = 10;
    static constexpr uint8_t FlagGameForceDraw = 11;
    // Covered identities shown just before the turn that reveals them (clients that are not told the deal).
    static constexpr uint8_t FlagGameReveal = 12;
    // The first client version that is not told the covered deal and takes reveals instead.
    static constexpr int32_t WithheldDealVersion = 2;

    // Cache lifetimes, in minutes.
    static constexpr int RankingCacheTime = 30;
    static constexpr int RankingOnlineStatusCacheTime = 1;
    static constexpr int MatchHistoryCacheTime = 180;
    static constexpr int RecentMatchCacheTime = 60;
    static constexpr int BestMatchCacheTime = 180;
    static constexpr int AvatarCache = 10080;

    static constexpr int SecondPerTurn = 120;
    static constexpr int MaxFollowing = 500;
    static constexpr int ReadySecondTimeOut = 10;

    // Most user ids one online-status question may carry (its count is one byte).
    static constexpr int MaxCheckOnlineIds = 100;

    // Registry key of a frame: (category << 8) | flag.
    static constexpr int Key(uint8_t category, uint8_t flag) { return (category << 8) | flag; }
};
