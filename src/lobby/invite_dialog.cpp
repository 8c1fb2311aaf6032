/*
 * Queues incoming challenges and puts them on screen one by one. Receive hands a message to Show,
 * which queues it and calls NextInvite if the dialog is hidden; NextInvite takes the oldest, fills
 * in the texts and opens the dialog. Yes empties the queue and joins the room in currentRoomId,
 * while No moves on to the next challenge.
 */
#include "lobby/invite_dialog.h"

#include "i18n/composite_format.h"
#include "i18n/language_utils.h"
#include "protocol/lobby_sender.h"
#include "rules/room_data.h"
#include "rules/user_data.h"
#include "ui/audio_manager.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"

namespace {
// The name fills {0} and the rating {1}; a translation has to keep both marks.
constexpr const char* kChallenge = TextKey(
    "<color=red>{0}</color> <color=yellow>(elo {1})</color> sends you a challenge request, do you want to fight?");
}

const SceneRefs<InviteDialog>& InviteDialog::Refs() {
    static const SceneRefs<InviteDialog> refs{
        {"Panel/Content", &InviteDialog::Content},
        {"Panel/GameType", &InviteDialog::GameType},
        {"Panel/GameTypeName", &InviteDialog::GameTypeName},
        {"Panel/DontReceive", &InviteDialog::DontReceive},
        {"Panel/Yes", &InviteDialog::YesButton},
        {"Panel/No", &InviteDialog::NoButton},
    };
    return refs;
}

void InviteDialog::Receive(const InviteJoinRoomMessage& m) {
    // With no dialog created, the challenge is dropped.
    if (instance) instance->Show(m.RoomId, m.UserName, m.Elo, static_cast<int32_t>(m.Type));
}

void InviteDialog::Show(int64_t roomId, const std::string& userName, int32_t elo, int32_t gameType) {
    _data.push_back({roomId, userName, elo, gameType});
    // While a challenge is on screen, new ones only queue.
    if (!ActiveSelf()) NextInvite();
}

void InviteDialog::NextInvite() {
    if (_data.empty()) return;
    // Copied, because pop_front destroys the queue's own element.
    const InviteData invite = _data.front();
    _data.pop_front();
    currentRoomId = invite.RoomId;
    // A negative type becomes a huge unsigned value, so the one size check below covers both ends.
    const auto type = static_cast<size_t>(invite.GameType);
    GameType->SetSprite(type < GameTypeSprites.size() ? GameTypeSprites[type] : "");
    GameTypeName->SetText(LanguageUtils::L(invite.GameType == 1 ? "Dark Chess" : "Chinese Chess"));
    const std::string elo = CommonUtils::ToNativeCurrency(invite.Elo);
    Content->SetText(FormatComposite(LanguageUtils::L(kChallenge), {invite.UserName, elo}));
    // Named with its class because the four-argument Show here hides the base one.
    BaseEffectDialog::Show();
    AudioManager::Play(AudioListing::NewMessage);
}

void InviteDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    DontReceive->SetIsOn(UserData::Me && UserData::Me->DontReceiveRequestChallenge, false);
}

void InviteDialog::OnDontReceive(bool val) {
    if (UserData::Me) UserData::Me->DontReceiveRequestChallenge = val;
}

void InviteDialog::OnYesButton() {
    // Accepting one challenge discards all those still waiting.
    _data.clear();
    if (RoomData::IsReview && StopReview) StopReview();
    LoadingPanel::Show();
    LobbySender::SendJoinRoom(currentRoomId);
    Hide();
}

void InviteDialog::OnNoButton() {
    // Hiding comes first, since NextInvite may open the dialog again for the next challenge; with
    // an empty queue it stays closed.
    Hide();
    NextInvite();
}
