#pragma once
// What the lobby's lists and dialogs open elsewhere, beside the application controller: the
// profile dialog, the review of a match, the cached own profile's hearts. The application sets these when it builds the scene; unset, a
// call does nothing (tests set their own).
#include <cstdint>
#include <functional>
#include <string>

class Node;

struct LobbyLinks {
    // The profile of a player (read-only from the game screen's seats, not from lists).
    static inline std::function<void(int32_t userId, bool readOnly)> OpenProfile;
    // A finished match's record (the reply of the match-data query) to replay on the game screen;
    // `returnTo` is the dialog to show again when the review ends.
    static inline std::function<void(const std::string& matchData, Node* returnTo)> OpenReview;
    // The signed-in player's hearts changed to `newHeart` (the cached own profile follows).
    static inline std::function<void(int32_t newHeart)> UpdateHeart;

    static void Reset() {
        OpenProfile = nullptr;
        OpenReview = nullptr;
        UpdateHeart = nullptr;
    }
};
