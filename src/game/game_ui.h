#pragma once
// The screen around the board while the user sits at a table or watches one: the two seat
// panels, the clocks and the turn rings, the ready countdown, the buttons to leave, resign,
// offer a draw, ask for an undo, get ready, change tables, sit down, invite and chat, the
// spectator count, and the end of a game with its banners and the change of rating. It keeps
// no game state beyond the users shown in its panels: everything is redrawn from RoomData on
// every board load.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/board.h"
#include "game/bottom_reviewing.h"
#include "game/chat_dialog.h"
#include "game/instant_message.h"
#include "game/move_list.h"
#include "game/ready_button.h"
#include "game/user_field.h"
#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "rules/user_data.h"
#include "ui/arrangement.h"
#include "ui/scene_refs.h"

class GameUI : public Node, public BoardEvents {
public:
    static inline GameUI* instance = nullptr;

    // The split root's two parts: the board's area (the camera frames the board in it) and the
    // side column with the bars, the seats and the move list.
    Node* BoardArea = nullptr;
    Node* Side = nullptr;
    Node* TopBar = nullptr;
    // The move list's place in the column ("Side/MoveList", between the seats): the move list
    // is built into it and fills it.
    Node* MoveList = nullptr;

    Label* GameMode = nullptr;
    Button* BackButton = nullptr;
    Button* InviteButton = nullptr;
    Node* BottomPlaying = nullptr;
    ::BottomReviewing* BottomReviewing = nullptr;
    Node* MyFlag = nullptr;
    UserField* Me = nullptr;
    UserField* Opp = nullptr;
    Label* ViewerCount = nullptr;
    ::InstantMessage* ViewerMessage = nullptr;
    ::ReadyButton* ReadyButton = nullptr;
    Button* SwitchButton = nullptr;
    Button* SitdownButton = nullptr;
    Button* LoseButton = nullptr;
    Button* DrawButton = nullptr;
    Button* UndoButton = nullptr;
    Button* ChatButton = nullptr;
    Label* WinText = nullptr;
    Label* LoseText = nullptr;
    Label* DrawText = nullptr;
    Label* EloWin = nullptr;
    Label* EloLose = nullptr;
    Label* EloDraw = nullptr;
    ::ChatDialog* ChatDialog = nullptr;
    // The move list built into that place.
    ::MoveList* Moves = nullptr;

    static const SceneRefs<GameUI>& Refs();
    // Builds the screen (inactive) under `parent` and registers it with the board.
    static GameUI* Create(Node* parent, Board* board);
    // Room kept free under the screen (an ad banner's, in layout units); the screen arranges
    // itself above it.
    void SetBottomReserve(float units);
    // Where every part stands for a screen of this size (layout units), in either form factor.
    Ui::Arrangement ArrangementFor(Vec2 size) const;

    // What the board reports.
    void OnBoardLoaded() override;
    void OnMoveCompleted() override;
    void OnCheckmate() override;
    void OnDraw() override;
    void OnResign(int32_t userRequesting) override;
    void OnReviewCompleted(PieceColor winnerColor) override;
    // The spectator count changed.
    void OnViewerUpdate();
    // After a result banner: the controls of the next game.
    void ShowNextGame();
    // The change of the local player's rating: "Elo -12" on the losing banner, "Elo +12" on the
    // winning one, "Elo +0" on the draw one.
    void ShowEloBanner(int32_t delta);

    // "mm:ss", minutes capped at 59.
    static std::string ConvertTime(int32_t seconds);

    // The back key, when no dialog of the controller's is open: the chat sheet or the review's
    // move list closes first; with neither open the screen is left as its back button leaves it.
    void OnBackKey();

    // The controls.
    void OnBackButton();
    void OnSurrenderButton();
    void OnDrawButton();
    void OnUndoButton();
    void OnSitdownButton();
    void OnChatButton();
    void OnReadyButton();
    void OnSwitchButton();
    void OnMeAvatarClick();
    void OnOppAvatarClick();
    void OnInviteButton();

    const std::shared_ptr<UserData>& MyInfo() const { return myInfo; }
    const std::shared_ptr<UserData>& OppInfo() const { return oppInfo; }
    bool ClockRunning() const { return IsRoutineRunning(_countTime); }
    // The banner behind a result label (it fades with it).
    Image* RibbonOf(const Label* banner) const;

    // Asked when a player's picture is tapped; unset, nothing opens (the profile dialog sets it).
    static inline std::function<void(int32_t userId)> ShowPlayerInfo;

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnFrame(float dt) override;
    void OnDestroyed() override;

private:
    bool LocalGameRuns() const;
    // The board's docks for the form factor, and the camera on the board's area.
    void FrameBoard();
    // The dialogs over the board's middle while the screen shows (false: the window's middle).
    void CentreDialogs(bool overBoard);
    float mBottomReserve = 0;
    void EndOfGame();
    void FadeIn(Label* txt, bool willShowNextGame);
    Routine _CountTime();
    Routine _FadeInTextEffect(Label* txt, bool willShowNextGame);
    Routine _WaitToEnableInviteButton();
    void SetBannerAlpha(Label* txt, float alpha);

    RoutineId _countTime = 0;
    RoutineId _inviteWait = 0;
    std::shared_ptr<UserData> myInfo;
    std::shared_ptr<UserData> oppInfo;
    Board* mBoard = nullptr;
    // A ring's fill as last set and the scene time of that, so that it runs down with scene time
    // whether or not every frame is drawn.
    struct RingClock {
        float fill = 1;
        double since = 0;
    };
    std::unordered_map<const Image*, RingClock> mRings;
    std::unordered_map<const Label*, RoutineId> mFades;
    void SetRing(Image* ring, float fill, bool show);
};
