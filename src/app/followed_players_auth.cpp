#include "app/followed_players_auth.h"

#include "ads/ad_manager.h"
#include "lobby/friend_data.h"

void FollowedPlayersAuth::OnSignIn(const SignInMessage& m) {
    mAccounts.OnSignIn(m);
    if (m.Result != SignInResult::Success) return;
    FriendData::UpdateFollower(m.Follower);
    FriendData::CheckAndSyncFriend(m.Player.FriendVersion);
}

void FollowedPlayersAuth::OnSignOut() {
    mAccounts.OnSignOut();
    // The text cache is empty by now: Init starts an empty list at version 0.
    FriendData::Clear();
    FriendData::Init();
    // Last, as on a return to the menu: an interstitial when one has loaded.
    if (AdManager::instance) AdManager::instance->ShowInterstitial();
}

void FollowedPlayersAuth::OnCreateAccount(const CreateAccountMessage& m) {
    mAccounts.OnCreateAccount(m);
    if (m.Code == CreateAccountResult::Success) FriendData::CheckAndSyncFriend(m.Player.FriendVersion);
}
