#pragma once
// Everything the client runs beside the scene's screens: the settings and language table, the
// game server connection, the HTTP loader, sound and music, and the shared dialogs and overlays.
// Built once by the composition root after the services are installed.
#include <memory>
#include <optional>
#include <string>

#include "app/tovik_manager.h"
#include "platform/engine/widgets.h"

class Engine;
class GameListener;
class LobbyListener;
class IAudioDevice;
class LanguageManager;
namespace Kesto {
class Http;
class Websocket;
}

class ClientRuntime {
public:
    struct Options {
        std::string serverUrl;  // overrides the settings file's chosen record when not empty
        bool withAudio = true;  // a desktop audio device; off headless
    };

    ClientRuntime(Engine& engine, const Options& options);
    ~ClientRuntime();
    ClientRuntime(const ClientRuntime&) = delete;
    ClientRuntime& operator=(const ClientRuntime&) = delete;

    // False when the settings file could not be read or the server address was refused.
    bool Ok() const { return mOk; }
    const std::string& Error() const { return mError; }
    Kesto::Websocket* Socket() const { return mSocket.get(); }
    // The application controller with the scene it built.
    TovikManager* Controller() const { return mController.Get(); }

private:
    class LobbyListeners;
    void InstallListeners();

    Engine& mEngine;
    bool mOk = false;
    std::string mError;
    std::unique_ptr<LanguageManager> mLanguage;
    std::unique_ptr<Kesto::Http> mHttp;
    std::unique_ptr<IAudioDevice> mAudio;
    std::unique_ptr<Kesto::Websocket> mSocket;
    std::unique_ptr<GameListener> mGameListener;
    std::unique_ptr<LobbyListener> mLobbyListener;
    std::unique_ptr<LobbyListeners> mLobbyListeners;
    NodeHandle<TovikManager> mController;
};
