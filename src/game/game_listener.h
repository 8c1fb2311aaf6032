#pragma once
// What the table's messages do on the client: the game category, and the two lobby messages
// that concern the table on screen (a user leaving it, the spectator count). The server is the
// referee: every move, the end of every game and every seat come from here.
#include "protocol/handlers/game_listener.h"
#include "protocol/handlers/lobby_listener.h"

class GameListener : public IGameListener, public ILobbyListener {
public:
    void OnMatch(const MatchMessage& m) override;
    void OnReady(const ReadyMessage& m) override;
    void OnTurn(const TurnMessage& m) override;
    void OnUndo(const UndoMessage& m) override;
    void OnDraw(const DrawMessage& m) override;
    void OnLose(const LoseMessage& m) override;
    void OnUndoResponse(const UndoResponseMessage& m) override;
    void OnDrawResponse(const DrawResponseMessage& m) override;
    void OnChat(const ChatMessage& m) override;
    void OnSitDown(const SitDownMessage& m) override;
    void OnForceDraw(const ForceDrawMessage& m) override;
    void OnReveal(const RevealMessage& m) override;

    void OnLeaveRoom(const LeaveRoomMessage& m) override;
    void OnViewerUpdate(const ViewerUpdateMessage& m) override;

private:
    // A game ended at this table and its last position is on the board; the table sent anew
    // before the next game starts leaves it there.
    void GameEnded();
    bool mFinalPositionShown = false;
};
