/*
 * Turns a tap on a box into one gift request per opening and shows what the reply grants.
 * OnBecameActive resets the boxes, the badge and the received flag, and OnBoxClick sets that flag
 * and sends the request. A positive reply adds the hearts to UserData::Me, refreshes the lobby's
 * figures and ends in OnGift, which swaps the tapped box for the badge.
 */
#include "lobby/gift_dialog.h"

#include "api/api.h"
#include "i18n/language_utils.h"
#include "lobby/lobby_links.h"
#include "rules/user_data.h"
#include "ui/app_controller.h"
#include "ui/audio_manager.h"
#include "ui/common_utils.h"
#include "ui/msg_dialog.h"

namespace {

void AlreadyReceived() { MsgDialog::ShowMessage(LanguageUtils::L("You have already received gift!"), "", false); }

}  // namespace

void GiftDialog::OnCreated() { instance = this; }

void GiftDialog::OnDestroyed() {
    // A newer dialog may have taken the pointer over already, so only its current owner clears it.
    if (instance == this) instance = nullptr;
}

void GiftDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    received = false;
    for (Button* box : Boxes) box->SetActive(true);
    Value->Parent()->SetActive(false);
}

void GiftDialog::OnBoxClick(size_t index) {
    if (received) {
        AlreadyReceived();
        return;
    }
    // Set before asking: a second tap while the answer is on its way only shows the message.
    received = true;
    API::RequestGift([index, dialog = NodeHandle<GiftDialog>(this)](const std::string& reply) {
        // The reply is the number of hearts as text; zero or less grants nothing, and received
        // stays true until the next opening.
        const int32_t hearts = CommonUtils::ParseInt(reply);
        if (hearts <= 0) {
            AlreadyReceived();
            return;
        }
        // The hearts are the player's whether or not the dialog is still there.
        if (UserData::Me) {
            UserData::Me->Heart += hearts;
            if (LobbyLinks::UpdateHeart) LobbyLinks::UpdateHeart(UserData::Me->Heart);
        }
        if (AppController::instance) AppController::instance->UpdateBasicInfo();
        if (GiftDialog* d = dialog.Get()) d->OnGift(index, reply);
    });
}

void GiftDialog::OnGift(size_t index, const std::string& reply) {
    // The hearts are credited by now, so a bad index costs only the badge.
    if (index >= Boxes.size()) return;
    Button* box = Boxes[index];
    Node* badge = Value->Parent();
    std::string text = "+";
    text += CommonUtils::ToNativeCurrency(CommonUtils::ParseInt(reply));
    Value->SetText(text);
    badge->SetAnchoredPosition(box->AnchoredPosition());
    badge->SetActive(true);
    box->SetActive(false);
    AudioManager::Play(AudioListing::SomethingNew);
}
