/*
 * Holds one current-listener pointer per category as process-wide state. The getters dereference
 * it without a test, which works because Install replaces a null with the category's static
 * do-nothing object.
 */
#include "protocol/handlers/listeners.h"

namespace {

IAuthListener gNoAuth;
ILobbyListener gNoLobby;
IGameListener gNoGame;

IAuthListener* gAuth = &gNoAuth;
ILobbyListener* gLobby = &gNoLobby;
IGameListener* gGame = &gNoGame;

}  // namespace

IAuthListener& Listeners::Auth() { return *gAuth; }
ILobbyListener& Listeners::Lobby() { return *gLobby; }
IGameListener& Listeners::Game() { return *gGame; }

void Listeners::Install(IAuthListener* auth, ILobbyListener* lobby, IGameListener* game) {
    gAuth = auth ? auth : &gNoAuth;
    gLobby = lobby ? lobby : &gNoLobby;
    gGame = game ? game : &gNoGame;
}
