#include "app/client_runtime.h"

#include "app/tovik_manager.h"

#include "api/api.h"
#include "game/game_listener.h"
#include "game/game_ui.h"
#include "lobby/lobby_listener.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"
#include "net/client_config.h"
#include "net/websocket.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/widgets.h"
#include "platform/http/curl_transport.h"
#include "platform/http/http.h"
#include "platform/services.h"
#include "platform/ws/beast_web_socket.h"
#include "protocol/handlers/handler_table.h"
#include "protocol/handlers/listeners.h"
#include "ui/audio_manager.h"
#include "ui/game_version.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"
#include "ui/music_manager.h"
#include "ui/processing_dialog.h"

namespace {

// Drives the loaders that deliver on the main thread: the socket's events and the finished
// downloads, every frame. At a table the link is watched more closely: a dead server must be
// noticed well within a turn.
class FramePump : public Node {
public:
    Kesto::Websocket* socket = nullptr;
    Kesto::Http* http = nullptr;

protected:
    void OnFrame(float) override {
        if (socket) {
            const bool atTable = GameUI::instance && GameUI::instance->ActiveInHierarchy();
            socket->SetLinkWatch(atTable ? Kesto::EndPoint::GameWatch : Kesto::EndPoint::MenuWatch);
            socket->Update();
        }
        if (http) http->Update();
    }
};

// Socket events and finished downloads arrive on other threads and wait for the frame that
// delivers them: each asks the engine for that frame, so that a resting window wakes at once.
template <class F>
auto Waking(Engine* engine, F fn) {
    return [engine, fn = std::move(fn)](auto&&... args) {
        if (fn) fn(std::forward<decltype(args)>(args)...);
        engine->RequestFrame();
    };
}

class WakingWebSocketClient : public IWebSocketClient {
public:
    WakingWebSocketClient(std::unique_ptr<IWebSocketClient> inner, Engine* engine)
        : mInner(std::move(inner)), mEngine(engine) {}
    void Connect(const std::string& url, const std::string& subProtocol, Events events) override {
        events.OnOpen = Waking(mEngine, std::move(events.OnOpen));
        events.OnClose = Waking(mEngine, std::move(events.OnClose));
        events.OnError = Waking(mEngine, std::move(events.OnError));
        events.OnBinary = Waking(mEngine, std::move(events.OnBinary));
        events.OnText = Waking(mEngine, std::move(events.OnText));
        events.OnPing = Waking(mEngine, std::move(events.OnPing));
        events.OnPong = Waking(mEngine, std::move(events.OnPong));
        mInner->Connect(url, subProtocol, std::move(events));
    }
    void SendBinary(std::vector<uint8_t> bytes, Completion done) override {
        mInner->SendBinary(std::move(bytes), Waking(mEngine, std::move(done)));
    }
    void SendText(std::string text, Completion done) override {
        mInner->SendText(std::move(text), Waking(mEngine, std::move(done)));
    }
    void Ping() override { mInner->Ping(); }
    bool IsAlive() const override { return mInner->IsAlive(); }
    void Close() override { mInner->Close(); }

private:
    std::unique_ptr<IWebSocketClient> mInner;
    Engine* mEngine;
};

class WakingTransport : public Kesto::HttpTransport {
public:
    WakingTransport(std::unique_ptr<Kesto::HttpTransport> inner, Engine* engine)
        : mInner(std::move(inner)), mEngine(engine) {}
    void Fetch(const std::string& url, std::function<void(Kesto::HttpResponse&&)> done) override {
        mInner->Fetch(url, Waking(mEngine, std::move(done)));
    }

private:
    std::unique_ptr<Kesto::HttpTransport> mInner;
    Engine* mEngine;
};

}  // namespace

ClientRuntime::ClientRuntime(Engine& engine, const Options& options) : mEngine(engine) {
    mLanguage = std::make_unique<LanguageManager>();
    mHttp = std::make_unique<Kesto::Http>(
        std::make_unique<WakingTransport>(std::make_unique<Kesto::CurlTransport>(), &engine));

    Node* canvas = engine.Canvas();
    MsgText::Create(canvas);
    MsgDialog::Create(canvas);
    ProcessingDialog::Create(canvas);
    LoadingPanel::Create(canvas);
    API::ShowLoading = [] { LoadingPanel::Show(); };
    API::HideLoading = [] { LoadingPanel::Hide(); };

    auto* audio = canvas->AddChild<AudioManager>("AudioManager");
    auto* music = canvas->AddChild<MusicManager>("MusicManager");
    if (options.withAudio) {
        mAudio = std::make_unique<SdlAudioDevice>();
        if (mAudio->Available()) {
            const std::string folder = Platform::Assets().Root() + "/sounds";
            audio->LoadSources(*mAudio, folder);
            music->LoadSource(*mAudio, folder);
        }
    }
    AudioManager::SceneLoaded();

    std::string error;
    auto config = Kesto::ClientConfig::Load(Platform::Assets(), &error);
    if (!config) {
        mError = "client settings: " + error;
        return;
    }
    if (!options.serverUrl.empty() && !config->OverrideServer(options.serverUrl)) {
        mError = "not a ws:// or wss:// address: " + options.serverUrl;
        return;
    }

    // The version line shows the protocol version that the endpoint sends.
    GameVersion::ClientVersion = config->ClientVersion;
    Kesto::EndPoint::SetLogSink([](const std::string& line) { EngineLog::Info(line); });
    mSocket = std::make_unique<Kesto::Websocket>();
    mSocket->Configure(*config);
    mSocket->SetHandlerSource(CreateAllHandlers);
    InstallListeners();
    mSocket->SetClientFactory([factory = BeastWebSocketFactory(), engine = &engine]() -> std::unique_ptr<IWebSocketClient> {
        auto client = factory();
        if (!client) return nullptr;
        return std::make_unique<WakingWebSocketClient>(std::move(client), engine);
    });
    auto* pump = canvas->AddChild<FramePump>("FramePump");
    pump->socket = mSocket.get();
    pump->http = mHttp.get();

    mSocket->Start();
    // The screens and their controller, which takes the connection's events from its first frame
    // and installs the message listeners.
    mController = TovikManager::Create(engine, TovikManager::LoadSettings());
    mOk = true;
}

ClientRuntime::~ClientRuntime() {
    Listeners::Reset();
    API::ShowLoading = nullptr;
    API::HideLoading = nullptr;
    if (mSocket) mSocket->ConnectionCallback = nullptr;
}

// The lobby messages that concern the table on screen go to the game's listener, the others to
// the lobby's.
class ClientRuntime::LobbyListeners : public ILobbyListener {
public:
    LobbyListeners(ILobbyListener& table, ILobbyListener& lobby) : mTable(table), mLobby(lobby) {}
    void OnInviteJoinRoom(const InviteJoinRoomMessage& m) override { mLobby.OnInviteJoinRoom(m); }
    void OnJoinRoom(const JoinRoomMessage& m) override { mLobby.OnJoinRoom(m); }
    void OnLeaveRoom(const LeaveRoomMessage& m) override { mTable.OnLeaveRoom(m); }
    void OnViewerUpdate(const ViewerUpdateMessage& m) override { mTable.OnViewerUpdate(m); }
    void OnCheckOnline(const CheckOnlineMessage& m) override { mLobby.OnCheckOnline(m); }
    void OnFriendVersionUpdate(const FriendVersionUpdateMessage& m) override { mLobby.OnFriendVersionUpdate(m); }

private:
    ILobbyListener& mTable;
    ILobbyListener& mLobby;
};

// The inbound messages reach the screens through these three; the auth listener is the
// controller's (TovikManager::Create installs it beside these).
void ClientRuntime::InstallListeners() {
    mGameListener = std::make_unique<GameListener>();
    mLobbyListener = std::make_unique<LobbyListener>();
    mLobbyListeners = std::make_unique<LobbyListeners>(*mGameListener, *mLobbyListener);
    Listeners::Install(nullptr, mLobbyListeners.get(), mGameListener.get());
}
