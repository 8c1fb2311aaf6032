/*
 * Puts the client's process-wide state back to its starting values with plain assignments and each
 * module's own reset call. Models go first, then the pointers to screens and managers, then the
 * query, cache and network hooks, and at the end the log sink and the platform services.
 * StaticStateGuard runs it at both ends of a test, and the lobby screen fixture runs it once its
 * scene is destroyed. A new static that a test can change needs a line here, or its value carries
 * over into the next test in the process.
 */
#include "tests/kit/static_state.h"

#include "ads/ad_manager.h"
#include "ads/purchase_heart_dialog.h"
#include "account/apple_manager.h"
#include "account/fb_manager.h"
#include "api/api.h"
#include "app/tovik_manager.h"
#include "api/cache_utils.h"
#include "core/setting_data.h"
#include "game/board.h"
#include "game/bottom_reviewing.h"
#include "game/game_ui.h"
#include "i18n/language_manager.h"
#include "i18n/localization.h"
#include "lobby/good_match_dialog.h"
#include "lobby/invite_dialog.h"
#include "lobby/lobby_listener.h"
#include "lobby/friend_data.h"
#include "lobby/friend_dialog.h"
#include "lobby/gift_dialog.h"
#include "lobby/lobby_data.h"
#include "lobby/lobby_links.h"
#include "lobby/match_history_dialog.h"
#include "lobby/ranking_dialog.h"
#include "lobby/menu_ui.h"
#include "net/end_point.h"
#include "net/websocket.h"
#include "platform/engine/log.h"
#include "platform/http/http.h"
#include "platform/services.h"
#include "protocol/handlers/listeners.h"
#include "rules/room_data.h"
#include "rules/user_data.h"
#include "ui/about_dialog.h"
#include "ui/app_controller.h"
#include "ui/audio_manager.h"
#include "ui/camera_config.h"
#include "ui/common_utils.h"
#include "ui/game_version.h"
#include "ui/info_links.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"
#include "ui/music_manager.h"
#include "ui/option_dialog.h"
#include "ui/processing_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"

namespace kit {

void ResetStaticState() {
    // Models.
    SettingData::ResetToDefaults();
    RoomData::Reset();
    // Drops this static reference to the shared record; a test that kept its own copy of the
    // pointer still holds a live record.
    UserData::Me.reset();
    CommonUtils::Avatars.clear();
    FriendData::Clear();
    LobbyData::Reset();
    LobbyLinks::Reset();

    // Single screens and managers (each forgets itself when destroyed; a test that leaked one
    // must not hand it to the next).
    MsgDialog::instance = nullptr;
    MsgText::instance = nullptr;
    ProcessingDialog::instance = nullptr;
    LoadingPanel::Panel = nullptr;
    AudioManager::instance = nullptr;
    MusicManager::instance = nullptr;
    LanguageManager::instance = nullptr;
    Localization::ForgetWaiting();
    Board::instance = nullptr;
    GameUI::instance = nullptr;
    GameUI::ShowPlayerInfo = nullptr;
    AppController::instance = nullptr;
    TovikManager::instance = nullptr;
    MenuUI::instance = nullptr;
    GoodMatchDialog::instance = nullptr;
    InviteDialog::instance = nullptr;
    InviteDialog::GameTypeSprites.clear();
    // A hook, not a screen: the invite tests set it to a lambda that captures their locals by
    // reference, which would dangle once the test returned.
    InviteDialog::StopReview = nullptr;
    BottomReviewing::instance = nullptr;
    AppleManager::instance = nullptr;
    FBManager::instance = nullptr;
    LobbyListener::ShowInvite = nullptr;
    Listeners::Reset();
    CameraConfig::instance = nullptr;
    AdManager::instance = nullptr;
    PurchaseHeartDialog::instance = nullptr;
    OptionDialog::instance = nullptr;
    OptionDialog::Look = nullptr;
    RuleDialog::instance = nullptr;
    TermDialog::instance = nullptr;
    AboutDialog::instance = nullptr;
    RateDialog::instance = nullptr;
    InfoLinks::Current = nullptr;
    // The version fields start with real values, so they are set again and not cleared.
    GameVersion::AppVersion = GameVersion::BuildVersion();
    GameVersion::ClientVersion = 1;
    RankingDialog::instance = nullptr;
    FriendDialog::instance = nullptr;
    MatchHistoryDialog::instance = nullptr;
    GiftDialog::instance = nullptr;

    // Loaders and their hooks.
    API::ShowLoading = nullptr;
    API::HideLoading = nullptr;
    // The lobby fixtures install a lambda that captures the fixture itself, so it has to go before
    // a later test sends a query.
    API::SetQueryTransport(nullptr);
    API::GraphHost = API::DefaultGraphHost;
    API::FlagFolder.clear();
    Kesto::CacheUtils::SetLogSink(nullptr);
    Kesto::CacheUtils::DropLoadedTrees();
    Kesto::Websocket::instance = nullptr;
    Kesto::Http::instance = nullptr;
    Kesto::EndPoint::KEY.clear();
    Kesto::EndPoint::SetLogSink(nullptr);

    EngineLog::SetSink(nullptr);
    // Fixtures install their own members as services by address, so the platform must let go of
    // them before those members are destroyed.
    Platform::ResetToFakes();
}

}  // namespace kit
