/*
 * Checks the reply by parsing it before anything changes, then switches to the game screen and
 * passes the raw text, not the parsed record, to the room model.
 */
#include "lobby/match_review.h"

#include "i18n/language_utils.h"
#include "rules/review/match_record_json.h"
#include "rules/room_data.h"
#include "ui/app_controller.h"
#include "ui/msg_dialog.h"

namespace MatchReview {

bool Open(const std::string& matchData, Node* returnTo) {
    if (!ParseMatchRecord(matchData)) {
        MsgDialog::ShowMessage(LanguageUtils::L("Match not found!"), "", false);
        return false;
    }
    if (AppController::instance) AppController::instance->SwitchToGame(returnTo);
    return RoomData::InitReview(matchData);
}

}  // namespace MatchReview
