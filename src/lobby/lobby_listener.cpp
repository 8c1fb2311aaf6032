#include "lobby/lobby_listener.h"

#include "i18n/language_utils.h"
#include "lobby/friend_data.h"
#include "lobby/lobby_data.h"
#include "rules/user_data.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

void LobbyListener::OnInviteJoinRoom(const InviteJoinRoomMessage& m) {
    // A player who asked for no challenges never hears of one.
    if (UserData::Me && UserData::Me->DontReceiveRequestChallenge) return;
    if (ShowInvite) ShowInvite(m);
}

void LobbyListener::OnJoinRoom(const JoinRoomMessage& m) {
    // Entering a room happens on the match-start message; only a vanished room is answered here.
    if (m.Result != JoinRoomResult::RoomNotFound) return;
    MsgDialog::ShowMessage(LanguageUtils::L("Room not found!"), "", false);
    LoadingPanel::Hide();
}

void LobbyListener::OnCheckOnline(const CheckOnlineMessage& m) { LobbyData::OnCheckOnline(m); }

void LobbyListener::OnFriendVersionUpdate(const FriendVersionUpdateMessage& m) { FriendData::OnFriendVersionUpdate(m); }
