#pragma once
#include "protocol/handlers/auth_listener.h"
#include "protocol/handlers/game_listener.h"
#include "protocol/handlers/lobby_listener.h"

// The listeners the inbound handlers call, one per category. Until one is installed, and after
// Reset, a listener that does nothing answers, so a handler never meets a null listener. The
// installer keeps the listeners alive while they are installed.
class Listeners {
public:
    static IAuthListener& Auth();
    static ILobbyListener& Lobby();
    static IGameListener& Game();

    // A null argument installs the do-nothing listener of its category.
    static void Install(IAuthListener* auth, ILobbyListener* lobby, IGameListener* game);
    static void Reset() { Install(nullptr, nullptr, nullptr); }
};
