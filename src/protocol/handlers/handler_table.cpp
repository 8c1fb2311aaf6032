/*
 * Builds the inbound message handlers from a compile-time list of classes, handing the caller sole
 * ownership of each through a base pointer.
 */
#include "protocol/handlers/handler_table.h"

#include "protocol/handlers/auth_handlers.h"
#include "protocol/handlers/game_handlers.h"
#include "protocol/handlers/lobby_handlers.h"

namespace {

// The comma fold runs left to right, so the vector keeps the order of the template arguments; each
// class must be default-constructible.
template <class... Handlers>
std::vector<std::unique_ptr<Kesto::BaseHandler>> Make() {
    // Filled by push_back because an initializer list would copy its elements, which unique_ptr
    // forbids.
    std::vector<std::unique_ptr<Kesto::BaseHandler>> all;
    all.reserve(sizeof...(Handlers));
    (all.push_back(std::make_unique<Handlers>()), ...);
    return all;
}

}  // namespace

std::vector<std::unique_ptr<Kesto::BaseHandler>> CreateAllHandlers() {
    // A handler class left out of this list still compiles, but gets no instance here.
    return Make<CheckVersionHandler, SignInHandler, SignOutHandler, CreateAccountHandler, UpdateInfoHandler,
                ChangePasswordHandler,
                InviteJoinRoomHandler, JoinRoomHandler, LeaveRoomHandler, ViewerUpdateHandler, CheckOnlineHandler,
                FriendVersionUpdateHandler,
                MatchHandler, ReadyHandler, TurnHandler, UndoHandler, DrawHandler, LoseHandler, UndoResponseHandler,
                DrawResponseHandler, ChatHandler, SitDownHandler, ForceDrawHandler, RevealHandler>();
}
