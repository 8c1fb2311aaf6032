/*
 * Applies the server's game messages to the shared room state in RoomData and to the signed-in
 * player's hearts and rating, then brings the board, menu and dialogs up to date. Mate,
 * resignation, agreed draw and forced draw all pass through GameEnded, whose flag lets OnMatch
 * leave the last position on the board. Hearts are counted locally: OnReady takes one when play
 * starts, and a win or the opponent's leaving during play gives one back. Ratings come with the
 * end message and go through TakeNewRating.
 */
#include "game/game_listener.h"

#include <memory>

#include "api/api.h"
#include "game/board.h"
#include "game/game_ui.h"
#include "game/instant_message.h"
#include "i18n/language_utils.h"
#include "platform/engine/log.h"
#include "protocol/game_sender.h"
#include "protocol/lobby_sender.h"
#include "rules/room_data.h"
#include "ui/app_controller.h"
#include "ui/audio_manager.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

// Copies the seat into a new object, so a pointer kept from an earlier table does not follow the
// new one.
std::shared_ptr<UserData> Seat(const std::optional<UserData>& seat) {
    return seat ? std::make_shared<UserData>(*seat) : nullptr;
}

// The seat of that user, null when neither seat holds it.
std::shared_ptr<UserData> SeatOf(int32_t userId) {
    if (RoomData::User1 && RoomData::User1->Id == userId) return RoomData::User1;
    if (RoomData::User2 && RoomData::User2->Id == userId) return RoomData::User2;
    return nullptr;
}

// Checks UserData::Me before using it. Handlers that pass this test may then dereference Me.
bool SignedInAndSeated() { return UserData::Me && RoomData::IsPlayer(UserData::Me->Id); }

// The signed-in player's hearts changed: the cached own profile, then the menu's summary.
void HeartChanged() {
    // The heart count itself has already changed by now; without a controller only the cached
    // profile and the menu are left as they were.
    if (!AppController::instance) return;
    AppController::instance->OnUpdateHeart(UserData::Me->Heart);
    AppController::instance->UpdateBasicInfo();
}

void AddHeart() {
    UserData::Me->Heart += 1;
    HeartChanged();
}

// An undo request or a draw offer: asked with the name of the seat that sent it.
void AskToAgree(int32_t userId, const char* key, void (*answer)(bool)) {
    const std::shared_ptr<UserData> seat = SeatOf(userId);
    // Without a known, named sender nothing is asked, and so no answer is sent either.
    if (!seat || seat->Name.empty()) return;
    // The name follows the key after a bar and fills the {0} in the text.
    MsgDialog::ShowMessage(LanguageUtils::LB(std::string(key) + "|" + seat->Name), LanguageUtils::L("Message"), true,
                           [answer](bool yes) { answer(yes); });
}

// A game's end brought the players' new ratings (seat 1's, seat 2's; none when both are 0): the
// local player's takes its place for the table's variant, and DeltaElo says by how much it moved.
// False when the local player does not play here or no rating came.
bool TakeNewRating(int32_t elo1, int32_t elo2) {
    // Needs a signed-in player, which both callers check first.
    if (elo1 == 0 && elo2 == 0) return false;
    UserData& me = *UserData::Me;
    int32_t newElo = 0;
    if (RoomData::User1 && RoomData::User1->Id == me.Id) newElo = elo1;
    else if (RoomData::User2 && RoomData::User2->Id == me.Id) newElo = elo2;
    else return false;
    // A reference, so the assignment below reaches the rating of the variant played. The
    // difference must be taken before that: from 1500 to 1512, DeltaElo is 12.
    int32_t& elo = RoomData::IsTovik ? me.EloDark : me.Elo;
    me.DeltaElo = newElo - elo;
    elo = newElo;
    if (AppController::instance) AppController::instance->OnUpdateElo(RoomData::IsTovik, newElo);
    return true;
}

// A result without a mate: what it moved the rating by shows on the rating banner too.
void ShowRatingChange(int32_t elo1, int32_t elo2) {
    // TakeNewRating stands last because it changes the profile; the tests before it keep viewers
    // and reviews from getting that far.
    if (!SignedInAndSeated() || RoomData::IsReview || !TakeNewRating(elo1, elo2)) return;
    if (AppController::instance) AppController::instance->UpdateBasicInfo();
    GameUI* ui = GameUI::instance;
    if (UserData::Me->DeltaElo != 0 && ui && ui->ActiveInHierarchy()) ui->ShowEloBanner(UserData::Me->DeltaElo);
}

void Rejected(int32_t requesterId) {
    // The refusal goes to both sides, but only the one who asked is told.
    const auto mine = RoomData::GetMyInfo();
    if (mine && mine->Id == requesterId)
        MsgDialog::ShowMessage(LanguageUtils::L("Your request has been rejected!"), LanguageUtils::L("Message"), false);
}

}  // namespace

void GameListener::OnMatch(const MatchMessage& m) {
    if (m.Result == MatchResult::TableFull) {
        // The room state is left untouched, since the player did not get in.
        MsgDialog::ShowMessage(LanguageUtils::L("This room has full slot!"), "", false);
        LoadingPanel::Hide();
        return;
    }
    // After a game the table comes anew whenever a seat changes (the opponent leaves, somebody
    // sits down), with the next game's start: the last position stays on the board, to be looked
    // at, until a game starts.
    const bool nextGameStarts = m.User1 && m.User1->IsReady && m.User2 && m.User2->IsReady;
    // Has to be worked out before the assignments below, because it compares the message with the
    // variant and the flag of the table still on the board. A message that carries moves, or has
    // both seats ready, always loads anew.
    const bool keep = mFinalPositionShown && !nextGameStarts && m.Moves.empty() && m.IsTovik == RoomData::IsTovik &&
                      GameUI::instance && GameUI::instance->ActiveInHierarchy();
    RoomData::User1 = Seat(m.User1);
    RoomData::User2 = Seat(m.User2);
    if (keep) {
        // The seats were replaced above in either case; here only the viewer count and the display
        // around the old position follow.
        RoomData::ViewerCount = m.ViewerCount;
        if (RoomData::BoardLoadCallback) RoomData::BoardLoadCallback();
        LoadingPanel::Hide();
        return;
    }
    mFinalPositionShown = false;
    RoomData::IsTovik = m.IsTovik;
    // ColorToMove is the turn after all the moves. With three moves and Black to move, the turn is
    // set to Red first, and the three switches of the replay end on Black again.
    RoomData::UserTurn = m.ColorToMove;
    // The replay below switches the turn once a move.
    if (m.Moves.size() % 2 == 1) RoomData::SwitchTurn();
    RoomData::ViewerCount = m.ViewerCount;
    if (AppController::instance) AppController::instance->SwitchToGame(nullptr);
    RoomData::InitWithData(m.StartPos, m.Moves);
    LoadingPanel::Hide();
}

void GameListener::OnReady(const ReadyMessage& m) {
    const int32_t myId = RoomData::MyId();
    if (m.Result != ReadyResult::Accepted) {
        // Only the refused player sees the message and leaves the room. The loading panel then
        // stays up until OnLeaveRoom hides it.
        if (UserData::Me && m.UserId == myId) {
            MsgDialog::ShowMessage(LanguageUtils::LB("You don't have enough heart!\nYou can buy more or receive gift."),
                                   "", false);
            LoadingPanel::Show();
            LobbySender::SendLeaveRoom();
        }
        return;
    }
    if (const auto seat = SeatOf(m.UserId)) seat->IsReady = true;
    if (RoomData::BoardLoadCallback) RoomData::BoardLoadCallback();
    // Asked after the seat is marked ready, so the message that completes the pair is the one that
    // costs the heart. Viewers pay nothing.
    if (RoomData::IsPlaying() && SignedInAndSeated()) {
        UserData::Me->Heart -= 1;  // the heart staked on this game
        HeartChanged();
    }
    LoadingPanel::Hide();
}

void GameListener::GameEnded() { mFinalPositionShown = true; }

void GameListener::OnReveal(const RevealMessage& m) {
    // Indexed by the value of RevealResult, so the texts must keep the order of that enum, and a
    // new result needs an entry here.
    static constexpr const char* why[] = {"", "off the board", "no covered piece of that colour there",
                                          "that piece was revealed already", "no piece type",
                                          "that identity is shown elsewhere"};
    // A word that cannot be applied is logged and skipped; the rest of the message still takes
    // effect.
    for (int32_t w : m.Words) {
        const RoomData::RevealResult r = RoomData::Reveal(w);
        if (r != RoomData::RevealResult::Applied)
            EngineLog::Warning("reveal of " + std::to_string(w) + " ignored: " + why[static_cast<int>(r)]);
    }
}

void GameListener::OnTurn(const TurnMessage& m) {
    RoomData::Move(m.FromX, m.FromY, m.ToX, m.ToY, m.IsCheckmate ? 1 : 0, true);
    // Set before the early return, so that viewers keep the final position too.
    if (m.IsCheckmate) GameEnded();
    if (!m.IsCheckmate || !SignedInAndSeated() || !RoomData::IsPlaying()) return;
    API::RemoveMyInfoCache();
    UserData& me = *UserData::Me;
    AppController* app = AppController::instance;
    // The mating move has already passed the turn to the mated side, so the winner is the player
    // whose colour is not to move. When Red mates, the turn is Black's and Red gets the heart.
    if (RoomData::UserTurn != RoomData::GetMyColor()) {
        me.Heart += 1;  // the stake comes back to the winner
        if (app) app->OnUpdateHeart(me.Heart);
    }
    TakeNewRating(m.Elo1, m.Elo2);
    // One refresh of the menu covers both the heart and the rating, which is why AddHeart is not
    // used above.
    if (app) app->UpdateBasicInfo();
}

void GameListener::OnUndo(const UndoMessage& m) {
    // Agreeing here only sends the answer. The moves are taken back when the server's response
    // reaches OnUndoResponse.
    AskToAgree(m.UserId, "<color=yellow>{0}</color> wants to undo!\nDo you agree?",
               [](bool yes) { GameSender::SendUndoResponse(yes); });
}

void GameListener::OnDraw(const DrawMessage& m) {
    AskToAgree(m.UserId, "<color=yellow>{0}</color> wants to draw!\nDo you agree?",
               [](bool yes) { GameSender::SendDrawResponse(yes); });
}

void GameListener::OnLose(const LoseMessage& m) {
    // UserId is the loser, so the heart goes to the other seated player. IsPlaying is read before
    // the board is told that the game is over.
    if (UserData::Me && m.UserId != UserData::Me->Id && SignedInAndSeated() && RoomData::IsPlaying()) AddHeart();
    if (Board::instance) Board::instance->OnGameOver(false, m.UserId);
    GameEnded();
    API::RemoveMyInfoCache();
    ShowRatingChange(m.Elo1, m.Elo2);
}

void GameListener::OnUndoResponse(const UndoResponseMessage& m) {
    // Cleared for either answer, so a refusal also ends the pending request.
    RoomData::IsRequesting = false;
    if (m.Answer == RequestAnswer::Refused) {
        Rejected(m.UserId);
        return;
    }
    // A count of zero leaves the position as it is.
    if (m.Count > 0) RoomData::Undo(m.Count);
}

void GameListener::OnDrawResponse(const DrawResponseMessage& m) {
    RoomData::IsRequesting = false;
    if (m.Answer == RequestAnswer::Refused) {
        Rejected(m.UserId);
        return;
    }
    // The first argument marks a draw; OnLose passes false in its place.
    if (Board::instance) Board::instance->OnGameOver(true, m.UserId);
    GameEnded();
    API::RemoveMyInfoCache();
    ShowRatingChange(m.Elo1, m.Elo2);
}

void GameListener::OnChat(const ChatMessage& m) {
    AudioManager::Play(AudioListing::NewMessage);
    const bool isEmoji = m.Type == ChatType::Emoji;
    const std::string content = isEmoji ? InstantMessage::EmojiMarkup(m.EmojiIndex) : m.Text;
    GameUI* ui = GameUI::instance;
    if (!ui) return;
    std::shared_ptr<UserData> a = RoomData::GetMyInfo();
    std::shared_ptr<UserData> b = RoomData::GetOppInfo();
    // A viewer has no side of their own, so seat 1 takes the near bubble and seat 2 the far one. A
    // sender in neither seat is shown as a viewer.
    if (!a) {
        a = RoomData::User1;
        b = RoomData::User2;
    }
    if (a && a->Id == m.UserId) ui->Me->InstantMessage->Show(a->Name, content, false, false, isEmoji);
    else if (b && b->Id == m.UserId) ui->Opp->InstantMessage->Show(b->Name, content, false, true, isEmoji);
    else ui->ViewerMessage->Show(LanguageUtils::L("Viewer"), content, false, true, isEmoji);
}

void GameListener::OnSitDown(const SitDownMessage& m) {
    // Only a refusal needs handling here; a seat that was taken arrives as a new table in OnMatch.
    if (m.Result != SitDownResult::Refused) return;
    LoadingPanel::Hide();
    MsgDialog::ShowMessage("Can not sit down!", "", false);
}

void GameListener::OnForceDraw(const ForceDrawMessage& m) {
    if (Board::instance) Board::instance->OnForceDraw();
    GameEnded();
    API::RemoveMyInfoCache();
    ShowRatingChange(m.Elo1, m.Elo2);
}

void GameListener::OnLeaveRoom(const LeaveRoomMessage& m) {
    const int32_t u = m.UserId;
    const int32_t myId = RoomData::MyId();
    const bool mine = UserData::Me && u == myId;
    if (mine) mFinalPositionShown = false;  // the next table is another one
    // Must come before the seats are emptied below, since it asks whether the one leaving was a
    // player in a running game. The player who leaves gets nothing back.
    if (SignedInAndSeated() && !mine && RoomData::IsPlayer(u) && RoomData::IsPlaying()) AddHeart();
    if (RoomData::User1 && RoomData::User1->Id == u) {
        RoomData::User1 = nullptr;
    } else if (RoomData::User2 && RoomData::User2->Id == u) {
        RoomData::User2 = nullptr;
    } else {
        // Whoever holds neither seat was a viewer, so only the count changes, and the board is not
        // reloaded.
        RoomData::ViewerCount -= 1;
        if (GameUI::instance) GameUI::instance->OnViewerUpdate();
        if (mine) {
            if (AppController::instance) AppController::instance->SwitchToMenu();
            LoadingPanel::Hide();
        }
        return;
    }
    // Called after the seat is emptied, so the display is refreshed from the new state.
    if (RoomData::BoardLoadCallback) RoomData::BoardLoadCallback();
    if (!mine) AudioManager::Play(AudioListing::LeftRoom);
    if (mine) {
        if (AppController::instance) AppController::instance->SwitchToMenu();
        LoadingPanel::Hide();
    }
}

void GameListener::OnViewerUpdate(const ViewerUpdateMessage& m) {
    // The server's total replaces the local count, including what OnLeaveRoom subtracted from it.
    RoomData::ViewerCount = m.ViewerCount;
    if (GameUI::instance) GameUI::instance->OnViewerUpdate();
}
