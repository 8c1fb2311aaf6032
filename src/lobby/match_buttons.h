#pragma once
// The menu's two match buttons, one per variant: with a heart to stake, a match is asked for
// and the game handlers take it from there; without one, the player is told so.
#include "protocol/reply_codes.h"
#include "ui/ui_kit.h"

class MatchButtons {
public:
    static void OnChineseChessMatch();
    static void OnDarkChessMatch();
    static void AskForMatch(GameType type);
    // The buttons "ChineseChessMatch" and "DarkChessMatch", side by side in `box` under `parent`.
    static Node* Create(Node* parent, const Ui::Box& box);
};
