#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"

// Messages of the game category.
class MatchHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameMatch> {};
class ReadyHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameReady> {};
class TurnHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameTurn> {};
class UndoHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameUndo> {};
class DrawHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameDraw> {};
class LoseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameLose> {};
class UndoResponseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameUndoResponse> {};
class DrawResponseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameDrawResponse> {};
class ChatHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameChat> {};
class SitDownHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameSitDown> {};
class ForceDrawHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameForceDraw> {};
