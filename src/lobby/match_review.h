#pragma once
// Replaying a finished match: the lists that offer one (the matches dialog, a player's match
// history) hand the reply of the match-data query here.
#include <string>

class Node;

namespace MatchReview {

// Switches to the game screen, remembering `returnTo` as the dialog to show again when the
// player leaves it, and loads the record into the room model, which replays it. A reply that
// is no match record (the match is gone, the connection dropped) says so and changes nothing.
bool Open(const std::string& matchData, Node* returnTo);

}  // namespace MatchReview
