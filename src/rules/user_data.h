#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "rules/piece_data.h"

// One player as the client knows it: the signed-in player, a seat at a table, a player of a
// reviewed match. A plain record; whoever creates it fills it field by field.
struct UserData {
    int32_t ResumeCode = 0;  // handed out by the server at sign-in, sent back verbatim next time
    int32_t Id = 0;
    int64_t Avatar = 0;      // below 1: built-in picture; otherwise a provider picture id
    std::string Name;
    PieceColor Color = PieceColor::None;
    bool IsReady = false;
    int32_t Seconds = 0;      // remaining game time
    int32_t TurnSeconds = 0;  // already used in the current turn
    std::string Locale;       // country code (flag picture)
    int32_t Heart = 0;
    int32_t Elo = 0;
    int32_t EloDark = 0;
    int32_t FriendVersion = 0;
    int32_t DeltaElo = 0;
    bool DontReceiveRequestChallenge = false;  // memory only

    // The signed-in player; null before the first sign-in and after sign-out or a refused sign-in.
    // Replaced as a whole, never edited into another player's record.
    static inline std::shared_ptr<UserData> Me;
};
