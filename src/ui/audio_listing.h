#pragma once
// The sound effects, each the index of an audio source of the AudioManager.
enum class AudioListing : int {
    Click = 0,
    Move = 1,
    Hit = 2,
    Select = 3,
    Check = 4,
    BattleStart = 5,
    Win = 6,
    Lose = 7,
    NewMessage = 8,
    LeftRoom = 9,
    SomethingNew = 10,
};

constexpr int AudioListingCount = 11;
