/*
 * Turns what the board reports and what the user taps into the state of the game screen. A board
 * load picks who sits in the bottom and top panels, then sets the clock, the rings and the buttons
 * from RoomData. Each completed move passes the ring to the other side, while a routine counts
 * seconds and the frame step shrinks the ring. A game's end stops all of that and fades in a
 * banner, whose last step can bring up the controls for the next game. Taps send requests to the
 * server, the risky ones after a confirming dialog.
 */
#include "game/game_ui.h"

#include <algorithm>
#include <cstdio>

#include "i18n/language_utils.h"
#include "platform/engine/engine.h"
#include "protocol/c.h"
#include "protocol/game_sender.h"
#include "protocol/lobby_sender.h"
#include "rules/room_data.h"
#include "ui/app_controller.h"
#include "ui/audio_manager.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"

namespace {

// Every colour but Red gives "Blue", None included, so a caller that may hold None has to test for
// it first.
std::string ColorKey(PieceColor c) { return c == PieceColor::Red ? "Red" : "Blue"; }

// Compares ids, not pointers, so another copy of the local user's data still matches. An empty
// seat or a missing UserData::Me gives false.
bool IsLocalUser(const std::shared_ptr<UserData>& user) {
    return user && UserData::Me && user->Id == UserData::Me->Id;
}

// onYes is a plain function pointer: a handler passed here can capture nothing and reaches the
// screen only through its argument.
void Confirm(GameUI* ui, const std::string& key, void (*onYes)(GameUI&)) {
    MsgDialog::ShowMessage(LanguageUtils::LB(key), LanguageUtils::L("Alert"), true,
                           WhileAlive(ui, [onYes](GameUI& screen, bool yes) {
                               if (yes) onYes(screen);
                           }));
}

}  // namespace

void GameUI::OnCreated() { instance = this; }

void GameUI::OnDestroyed() {
    // Both links are cleared only while they still point here, so a screen that has already taken
    // over keeps its own.
    if (instance == this) instance = nullptr;
    if (mBoard && mBoard->GameScreen == this) mBoard->GameScreen = nullptr;
}

// True only with the local user in myInfo and both seats ready. A spectator's id fails the test
// even while the two players are in a game.
bool GameUI::LocalGameRuns() const {
    return myInfo && myInfo->Id == RoomData::MyId() && myInfo->IsReady && oppInfo && oppInfo->IsReady;
}

std::string GameUI::ConvertTime(int32_t seconds) {
    seconds = std::max(seconds, 0);
    // 3540 is 59 * 60. From there on the minutes stay at 59 while the seconds still cycle: 3539
    // gives 58:59, 3600 gives 59:00 and 3725 gives 59:05.
    const int32_t minutes = seconds < 3540 ? seconds / 60 : 59;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds % 60);
    return text;
}

void GameUI::OnBecameInactive() { CentreDialogs(false); }

void GameUI::OnBecameActive() {
    CentreDialogs(true);
    // Every table and replay starts from the viewer's own side.
    RoomData::ViewFlipped = false;
    if (MsgText::instance) MsgText::instance->SetActive(false);
    // The list's type is spelled out because the pointers have different widget types, from which
    // none could be deduced.
    for (Node* n : std::initializer_list<Node*>{SitdownButton, ReadyButton, SwitchButton, ChatDialog}) n->SetActive(false);
    for (Label* banner : {WinText, LoseText, DrawText, EloWin, EloLose, EloDraw}) {
        banner->SetActive(false);
        if (Image* ribbon = RibbonOf(banner)) ribbon->SetActive(false);
    }
    Me->SetAllHidden();
    Opp->SetAllHidden();
}

void GameUI::OnBoardLoaded() {
    InviteButton->SetInteractable(true);
    BottomPlaying->SetActive(!RoomData::IsReview);
    BottomReviewing->SetActive(RoomData::IsReview);
    Me->TimeOut->SetActive(false);
    Opp->TimeOut->SetActive(false);

    // With a seat of their own the user is at the bottom and gets the "You" tag; otherwise User1
    // takes the bottom and either seat may be empty.
    if (RoomData::GetMyInfo()) {
        myInfo = RoomData::GetMyInfo();
        oppInfo = RoomData::GetOppInfo();
        MyFlag->SetActive(true);
    } else {
        myInfo = RoomData::User1;
        oppInfo = RoomData::User2;
        MyFlag->SetActive(false);
    }
    // A board turned round: the seat of the side now at the bottom sits at the bottom.
    if (RoomData::ViewFlipped && RoomData::MayFlip()) {
        std::swap(myInfo, oppInfo);
        MyFlag->SetActive(false);
    }
    Me->Fill(myInfo);
    Opp->Fill(oppInfo);

    if (RoomData::IsPlaying()) {
        // A reload in mid-game keeps the running routine; a second one would take two seconds off
        // the clock each second.
        if (!ClockRunning()) _countTime = StartRoutine(_CountTime());
    } else {
        StopRoutine(_countTime);
        _countTime = 0;
    }

    // A replay needs none of the table controls below; the ready, switch and sit-down buttons stay
    // as OnBecameActive hid them.
    if (RoomData::IsReview) {
        GameMode->SetText(LanguageUtils::L("Review"));
        ViewerCount->Parent()->SetActive(false);
        return;
    }
    GameMode->SetText(LanguageUtils::L(RoomData::IsTovik ? "Dark Chess" : "Chinese Chess"));

    const bool mayGetReady = IsLocalUser(myInfo) && !myInfo->IsReady && oppInfo;
    ReadyButton->SetActive(mayGetReady);
    SwitchButton->SetActive(mayGetReady);
    const bool seatFree = !myInfo || !oppInfo;
    SitdownButton->SetActive(!RoomData::IsPlayer(RoomData::MyId()) && !RoomData::IsPlaying() && seatFree);

    const bool runs = LocalGameRuns();
    LoseButton->SetInteractable(runs);
    DrawButton->SetInteractable(runs);
    UndoButton->SetInteractable(runs && RoomData::MoveState.size() > 1);
    ChatButton->SetInteractable(true);

    if (runs) {
        // No moves yet means the game has just begun; a reload later in the game stays silent.
        if (RoomData::MoveState.empty()) {
            AudioManager::Play(AudioListing::BattleStart);
            MsgText::ShowFlashMessage(LanguageUtils::L(ColorKey(RoomData::UserTurn) + "'s turn"), 1);
        }
        // This must come before the two SetRing calls: it shows the ring of the side to move and
        // fills it, and they then correct the fill for time already used. With TurnSeconds at half
        // of SecondPerTurn the ring starts at 0.5. They pass false, so the other ring stays
        // hidden.
        OnMoveCompleted();
        SetRing(Me->TimeOut, 1 - static_cast<float>(myInfo->TurnSeconds) / C::SecondPerTurn, false);
        SetRing(Opp->TimeOut, 1 - static_cast<float>(oppInfo->TurnSeconds) / C::SecondPerTurn, false);
    } else {
        ChatDialog->SetActive(false);
    }

    InviteButton->SetActive(seatFree);
    if (myInfo && oppInfo) BottomPlaying->SetActive(true);
    OnViewerUpdate();
}

void GameUI::OnMoveCompleted() {
    // A move that lands after the game has ended (a forced draw, a loss on time) starts no turn.
    if (!RoomData::IsPlaying()) {
        Me->TimeOut->SetActive(false);
        Opp->TimeOut->SetActive(false);
        UndoButton->SetInteractable(false);
        return;
    }
    const bool mine = myInfo && myInfo->Color == RoomData::UserTurn;
    // The new turn starts with a full ring. Without a myInfo the ring goes to the upper panel.
    SetRing(mine ? Me->TimeOut : Opp->TimeOut, 1, true);
    (mine ? Opp : Me)->TimeOut->SetActive(false);
    UndoButton->SetInteractable(RoomData::MoveState.size() > 1 && IsLocalUser(myInfo));
}

void GameUI::OnFrame(float) {
    if (!ClockRunning()) return;
    Image* ring = Me->TimeOut->ActiveSelf() ? Me->TimeOut : Opp->TimeOut->ActiveSelf() ? Opp->TimeOut : nullptr;
    if (!ring) return;
    const RingClock& c = mRings[ring];
    const double now = GetEngine() ? GetEngine()->Time() : 0.0;
    // Worked out from the stored start, not from the last frame, so errors don't add up: a ring
    // set to 1 stands at 0.5 after half of SecondPerTurn.
    ring->SetFillAmount(c.fill - static_cast<float>((now - c.since) / C::SecondPerTurn));
}

// Never ends by itself; EndOfGame or a board load without a game stops it. The seats are read anew
// each second, so a swap or an empty seat is picked up at the next tick.
Routine GameUI::_CountTime() {
    for (;;) {
        co_await WaitSeconds(1.0f);
        if (!myInfo || !oppInfo) continue;
        UserField* field = myInfo->Color == RoomData::UserTurn ? Me : oppInfo->Color == RoomData::UserTurn ? Opp : nullptr;
        if (!field) continue;
        const std::shared_ptr<UserData>& user = field == Me ? myInfo : oppInfo;
        // Written to the shared user data, not to a copy in the panel, and held at zero.
        user->Seconds = std::max(0, user->Seconds - 1);
        field->Time->SetText(ConvertTime(user->Seconds));
    }
}

void GameUI::OnViewerUpdate() {
    ViewerCount->Parent()->SetActive(RoomData::ViewerCount > 0);
    ViewerCount->SetText(CommonUtils::ToNativeCurrency(RoomData::ViewerCount));
}

void GameUI::EndOfGame() {
    LoseButton->SetInteractable(false);
    DrawButton->SetInteractable(false);
    UndoButton->SetInteractable(false);
    Me->TimeOut->SetActive(false);
    Opp->TimeOut->SetActive(false);
    StopRoutine(_countTime);
    _countTime = 0;
}

void GameUI::OnCheckmate() {
    EndOfGame();
    const bool next = !RoomData::IsReview;
    // The side to move is the one that is mated, so this relies on UserTurn already having passed
    // to the loser.
    const PieceColor mated = RoomData::UserTurn;
    UserField* winner = nullptr;
    if (RoomData::GetMyColor() == mated) {
        AudioManager::Play(AudioListing::Lose);
        FadeIn(LoseText, next);
        winner = Opp;
    } else {
        AudioManager::Play(AudioListing::Win);
        if (RoomData::GetMyColor() == PieceColor::None) {
            // Somebody else's game: the winning side is named, and its panel glows.
            MsgText::ShowFlashMessage(LanguageUtils::L(ColorKey(Opposite(mated)) + " Wins"), 1);
            winner = myInfo && myInfo->Color != mated ? Me : Opp;
        } else {
            FadeIn(WinText, next);
            winner = Me;
        }
    }
    winner->Glory->SetActive(true);

    // DeltaElo has to be up to date before the board reports the mate. Spectators and replays get
    // no rating banner.
    if (!RoomData::IsReview && RoomData::IsPlayer(RoomData::MyId()) && UserData::Me) ShowEloBanner(UserData::Me->DeltaElo);
}

void GameUI::ShowEloBanner(int32_t d) {
    Label* banner = d < 0 ? EloLose : d > 0 ? EloWin : EloDraw;
    // A negative number brings its own minus sign, so only zero and gains need the plus.
    std::string text = d < 0 ? "Elo " : "Elo +";
    text.append(CommonUtils::ToNativeCurrency(d));
    banner->SetText(text);
    FadeIn(banner, false);
}

void GameUI::OnDraw() {
    EndOfGame();
    FadeIn(DrawText, !RoomData::IsReview);
}

void GameUI::OnResign(int32_t userRequesting) {
    EndOfGame();
    const bool next = !RoomData::IsReview;
    // userRequesting is the loser, whoever that is; any other id counts as a win for a seated
    // local user.
    if (userRequesting == RoomData::MyId()) {
        AudioManager::Play(AudioListing::Lose);
        FadeIn(LoseText, next);
        return;
    }
    AudioManager::Play(AudioListing::Win);
    if (!RoomData::IsPlayer(RoomData::MyId())) {
        // A spectator: the side that did not lose is named.
        PieceColor loser = PieceColor::None;
        for (const auto* seat : {&RoomData::User1, &RoomData::User2})
            if (*seat && (*seat)->Id == userRequesting) loser = (*seat)->Color;
        // If the loser is at neither seat no winner is named, but the next game's controls still
        // follow.
        if (loser != PieceColor::None)
            MsgText::ShowFlashMessage(LanguageUtils::L(ColorKey(Opposite(loser)) + " Wins"), 1);
        // Called directly because a spectator gets no banner here whose fade would do it.
        if (next) ShowNextGame();
        return;
    }
    FadeIn(WinText, next);
}

void GameUI::OnReviewCompleted(PieceColor winnerColor) {
    MsgText::ShowFlashMessage(LanguageUtils::L(ColorKey(winnerColor) + " Wins"), 1);
    // The winner's panel, wherever the board has put it.
    const bool meWon = myInfo && myInfo->Color == winnerColor;
    (meWon ? Me : Opp)->Glory->SetActive(true);
    AudioManager::Play(AudioListing::Win);
}

void GameUI::ShowNextGame() {
    if (IsLocalUser(myInfo) && RoomData::User1 && RoomData::User2) {
        ReadyButton->SetActive(true);
        SwitchButton->SetActive(true);
    }
    // Runs seconds after the result when a banner leads here, so a new game may have started; its
    // ready marks and board signals must then stay.
    if (!RoomData::IsPlaying()) {
        Me->Ready->SetActive(false);
        Opp->Ready->SetActive(false);
        if (mBoard) mBoard->HideAllSignal();
    }
}

void GameUI::FadeIn(Label* txt, bool willShowNextGame) {
    // Stops a fade still running on this label, or two routines would fight over its alpha. The
    // stopped one also never reaches its ShowNextGame.
    if (auto it = mFades.find(txt); it != mFades.end()) StopRoutine(it->second);
    mFades[txt] = StartRoutine(_FadeInTextEffect(txt, willShowNextGame));
}

void GameUI::SetRing(Image* ring, float fill, bool show) {
    ring->SetFillAmount(fill);
    mRings[ring] = {fill, GetEngine() ? GetEngine()->Time() : 0.0};
    if (show) ring->SetActive(true);
}

Image* GameUI::RibbonOf(const Label* banner) const {
    // The ribbon is found by name beside its label: "WinText" pairs with "WinTextRibbon". Renaming
    // one alone breaks the pair.
    return banner && banner->Parent() ? banner->Parent()->Find<Image>(banner->Name() + "Ribbon") : nullptr;
}

void GameUI::SetBannerAlpha(Label* txt, float alpha) {
    // The fade loops overshoot both ends by up to a step, so the clamp is needed.
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    txt->SetColor(txt->GetColor().WithAlpha(a));
    if (Image* ribbon = RibbonOf(txt)) ribbon->SetColor(ribbon->GetColor().WithAlpha(a * 0.92f));
}

Routine GameUI::_FadeInTextEffect(Label* txt, bool willShowNextGame) {
    Image* ribbon = RibbonOf(txt);
    txt->SetActive(true);
    if (ribbon) ribbon->SetActive(true);
    float alpha = 0;
    SetBannerAlpha(txt, alpha);
    // About 25 steps up, a hold of three seconds, then about 18 steps down.
    while (alpha <= 1) {
        alpha += 0.04f;
        SetBannerAlpha(txt, alpha);
        co_await WaitSeconds(0.001f);
    }
    co_await WaitSeconds(3.0f);
    while (alpha >= 0) {
        alpha -= 0.06f;
        SetBannerAlpha(txt, alpha);
        co_await WaitSeconds(0.001f);
    }
    txt->SetActive(false);
    if (ribbon) ribbon->SetActive(false);
    if (willShowNextGame) ShowNextGame();
}

Routine GameUI::_WaitToEnableInviteButton() {
    co_await WaitSeconds(10.0f);
    InviteButton->SetInteractable(true);
}

// --- controls ---

void GameUI::OnBackKey() {
    // A sheet already on its way down doesn't swallow the key; the press goes on to the next case.
    if (ChatDialog->ActiveSelf() && !ChatDialog->IsClosing()) {
        ChatDialog->Hide();
        return;
    }
    if (BottomReviewing->MoveList && BottomReviewing->MoveList->ActiveInHierarchy()) {
        BottomReviewing->MoveList->SetActive(false);
        return;
    }
    OnBackButton();
}

void GameUI::OnBackButton() {
    if (RoomData::IsReview) {
        if (AppController::instance) AppController::instance->SwitchToMenu();
        return;
    }
    // Only a seated player in a running game is asked; everyone else leaves at once.
    if (RoomData::IsPlayer(RoomData::MyId()) && RoomData::IsPlaying()) {
        Confirm(this, "Do you want to leave room? You may lose!", [](GameUI&) {
            LoadingPanel::Show();
            LobbySender::SendLeaveRoom();
        });
        return;
    }
    LoadingPanel::Show();
    LobbySender::SendLeaveRoom();
}

void GameUI::OnSurrenderButton() {
    Confirm(this, "Do you want to resign? You will lose!", [](GameUI& ui) {
        GameSender::SendLose();
        // The local board ends the game right away, without waiting for the server's answer.
        if (ui.mBoard) ui.mBoard->OnGameOver(false, RoomData::MyId());
    });
}

void GameUI::OnDrawButton() {
    Confirm(this, "Do you want to send draw request?", [](GameUI&) {
        // Set only after a yes, so a declined dialog leaves no request marked as open.
        RoomData::IsRequesting = true;
        GameSender::SendDraw();
    });
}

void GameUI::OnUndoButton() {
    Confirm(this, "You will lose a glory point if you request to undo!\nDo you want to continue?", [](GameUI&) {
        RoomData::IsRequesting = true;
        GameSender::SendUndo();
    });
}

void GameUI::OnSitdownButton() {
    LoadingPanel::Show();
    GameSender::SendSitDown();
}

void GameUI::OnChatButton() { ChatDialog->Show(); }

void GameUI::OnReadyButton() {
    // ShowNextGame can show this button after the next game has begun; a press then redraws the
    // table and sends nothing.
    if (RoomData::IsPlaying()) {
        OnBoardLoaded();
        return;
    }
    LoadingPanel::Show();
    GameSender::SendReady();
}

void GameUI::OnSwitchButton() {
    LoadingPanel::Show();
    ReadyButton->SetActive(false);
    LobbySender::SendSwitchRoom();
}

void GameUI::OnMeAvatarClick() {
    if (!Me->User()) return;
    AudioManager::Play(AudioListing::Select);
    // Calling an unset std::function would throw, hence the test.
    if (ShowPlayerInfo) ShowPlayerInfo(Me->User()->Id);
}

void GameUI::OnOppAvatarClick() {
    if (!Opp->User()) return;
    AudioManager::Play(AudioListing::Select);
    if (ShowPlayerInfo) ShowPlayerInfo(Opp->User()->Id);
}

void GameUI::OnInviteButton() {
    if (RoomData::User1 && RoomData::User2) return;
    InviteButton->SetInteractable(false);
    LobbySender::SendInviteJoinRoom();
    // The earlier wait must go. Press at 0 s, let a board load enable the button at 4 s and press
    // again: the old wait would enable it at 10 s, only 6 s after the second press.
    StopRoutine(_inviteWait);
    _inviteWait = StartRoutine(_WaitToEnableInviteButton());
}
