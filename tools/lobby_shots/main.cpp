// pavoro-lobby-shots --size WxH --out DIR: opens each lobby dialog with sample data on SDL's offscreen
// driver and writes one PNG a state into DIR ("ranking.png", "friends.png", ...).
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "i18n/language_manager.h"
#include "lobby/friend_data.h"
#include "lobby/friend_dialog.h"
#include "lobby/gift_dialog.h"
#include "lobby/lobby_data.h"
#include "lobby/match_history_dialog.h"
#include "lobby/ranking_dialog.h"
#include "platform/engine/engine.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "platform/http/curl_transport.h"
#include "platform/http/http.h"
#include "platform/sdl/sdl_backend.h"
#include "protocol/handlers/lobby_listener.h"
#include "rules/user_data.h"
#include "ui/avatar_art.h"
#include "ui/common_utils.h"
#include "ui/msg_dialog.h"

namespace {

using Json = nlohmann::json;

// Runs parallel to kLocales: both have 12 entries and are read with i % 12, so a name keeps its
// locale in each list. Add to both or to neither, and change the 12 with them.
const char* kNames[] = {"DragonKing", "RiverHorse", "xiangqi_fan", "Elephant88", "CannonBall", "MrsChariot",
                        "PalaceGuard", "Soldier_01", "Nguyen Van An", "TeaMaster", "BlueGeneral", "RedAdvisor"};
const char* kLocales[] = {"vn", "cn", "us", "tw", "de", "fr", "gb", "jp", "vn", "kr", "br", "ca"};

// Builds n ranking rows, best first. From row 12 on the names repeat, so the row number is added
// to tell them apart: row 12 is "DragonKing12". Wins fall by 25 a row and reach 0 at row 48, so
// more than 49 rows would show negative wins.
std::string Board(int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i)
        a.push_back({{"id", 100 + i},
                     {"userName", std::string(kNames[i % 12]) + (i >= 12 ? std::to_string(i) : "")},
                     {"avatar", std::to_string(-(i % 6))},
                     {"locale", kLocales[i % 12]},
                     {"elo", 2100 - 17 * i},
                     {"eloDark", 1900 - 13 * i},
                     {"win", 1200 - 25 * i}});
    return a.dump();
}

// Builds n matches whose winner goes round in fours: 0 for nobody, then the opponent's id, then
// twice 7, the id main gives to Me. Day and hour stay at one digit because the text before them
// already ends in 0: match 10 gets "2026-03-02T00:05:00".
std::string History(int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i)
        a.push_back({{"id", 500 + i},
                     {"gameType", i % 3 == 0 ? 1 : 0},
                     {"oppId", 100 + i},
                     {"oppUsername", kNames[i % 12]},
                     {"oppLocale", kLocales[i % 12]},
                     {"userWinId", i % 4 == 0 ? 0 : (i % 4 == 1 ? 100 + i : 7)},
                     // Every third match from last year, whose date then shows its year.
                     {"createdDate", std::string(i % 3 == 2 ? "2025" : "2026") + "-03-0" + std::to_string(1 + i % 9) +
                                         "T0" + std::to_string(i % 10) + ":05:00"},
                     {"view", i * 1234}});
    return a.dump();
}

// Three players, of whom only the middle one is online, so one picture shows both states.
std::string Found() {
    Json a = Json::array();
    for (int i = 0; i < 3; ++i)
        a.push_back({{"id", 100 + i}, {"userName", kNames[i]}, {"locale", kLocales[i]}, {"avatar", "0"}, {"isOnline", i % 2}});
    return a.dump();
}

}  // namespace

int main(int argc, char** argv) {
    int width = 450, height = 800;
    std::string out = ".";
    // Reads the arguments in pairs. An unknown option is skipped together with its value, and a
    // last option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (a == "--out") out = argv[i + 1];
    }
    Engine engine;
    SdlBackend window;
    SdlOptions so;
    so.width = width;
    so.height = height;
    so.capture = true;
    if (!window.Open(engine, so)) return 1;
    // A cache of its own, gone at the end, so that every run draws this run's sample data.
    std::string cacheDir = (std::filesystem::temp_directory_path() / "pavoro-lobby-shots-XXXXXX").string();
    // Writes the real name over the X's in place, so cacheDir has to go through here before the
    // data folder and the cleanup take it.
    if (!mkdtemp(cacheDir.data())) return 1;
    FakeDataFolder dataFolder(cacheDir);
    Platform::Install(&dataFolder);
    // Removes the folder when main returns. Locals go in reverse order, so whatever is declared
    // below this, such as http, is gone before the folder is.
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{cacheDir};
    LanguageManager language;
    CommonUtils::Avatars = AvatarArt::RegisterTemplates();
    Kesto::Http http(std::make_unique<Kesto::CurlTransport>());

    UserData::Me = std::make_shared<UserData>();
    UserData::Me->Id = 7;
    UserData::Me->Name = "Me";
    std::string giftReply = "5";
    // Stands in for the server, choosing the answer by how the query starts; rfind with position 0
    // is a test for a prefix. giftReply is captured by reference and so has to live as long as the
    // transport is used.
    API::SetQueryTransport([&](const std::string& q, API::Callback answer) {
        if (q.rfind("Ranking", 0) == 0) answer(q.find("master") != std::string::npos ? "[]" : Board(45));
        else if (q.rfind("GetMatchHistory", 0) == 0) answer(History(31));
        else if (q.rfind("FindFriend", 0) == 0) answer(Found());
        else if (q == "RequestGift") answer(giftReply);
        else answer("[]");
    });
    // Friends get ids 100 to 120, the same numbering as in the ranking.
    for (int i = 0; i < 21; ++i) FriendData::AddFriend(100 + i, kNames[i % 12], kLocales[i % 12], "0");
    CheckOnlineMessage online;
    // Every third id from 100 to 142 is online, which covers seven of the 21 friends: 100, 103 and
    // so on up to 118.
    for (int i = 0; i < 45; i += 3) online.Entries.push_back({100 + i, OnlineStatus::Online});
    LobbyData::OnCheckOnline(online);

    Node* canvas = engine.Canvas();
    auto* background = canvas->AddChild<Image>("Background");
    background->StretchToParent();
    background->SetColor(Theme::Background);
    // Each dialog is created once and reused for all its pictures. One is hidden before the next
    // is shown, or it would still be on the canvas in the next picture.
    RankingDialog* ranking = RankingDialog::Create(canvas);
    FriendDialog* friends = FriendDialog::Create(canvas);
    MatchHistoryDialog* history = MatchHistoryDialog::Create(canvas);
    GiftDialog* gift = GiftDialog::Create(canvas);
    MsgDialog::Create(canvas);

    // Runs 90 frames, 1.5 s of engine time, so that answers and animations can settle before the
    // picture is taken. A file that can't be written is reported and the run goes on with the next
    // picture.
    auto shot = [&](const std::string& name) {
        for (int i = 0; i < 90; ++i) {
            http.Update();
            window.PumpEvents(engine);
            engine.Frame(1.0 / 60);
        }
        const std::string path = out + "/" + name + ".png";
        if (!window.SaveScreenshot(path)) std::cerr << "could not write " << path << "\n";
        else std::cout << path << "\n";
    };
    ranking->Show();
    shot("ranking");
    // Two steps on from the first page give the third; the 45 sample rows are there to fill
    // several pages.
    ranking->OnNextButton();
    ranking->OnNextButton();
    shot("ranking-page3");
    // The transport has an empty list for ranking queries that contain "master" and 45 rows for
    // the rest, so this picture depends on the query these two calls lead to.
    ranking->OnJieqi(true);
    ranking->OnTab(2);
    shot("ranking-empty");
    ranking->Hide();

    friends->Show();
    shot("friends");
    friends->OnTab(FriendDialog::SearchTab);
    shot("friends-search");
    // The text has to be in the field before the button's handler runs. What it says doesn't
    // change the result, as any FindFriend query gets the same three players.
    friends->FindField->InputField->SetText("Dragon");
    friends->FindField->OnFindButton();
    shot("friends-found");
    friends->Hide();
    // Cleared while the dialog is hidden, then shown again, so that it opens on an empty list.
    FriendData::Clear();
    friends->Show();
    shot("friends-empty");
    friends->Hide();

    // Id and name belong to the first sample player; any id would get the same 31 matches.
    history->Show(100, "DragonKing");
    shot("history");
    history->Hide();

    gift->Show();
    shot("gift");
    // Follows the picture of the unopened boxes, since the dialog stays open between the two. A
    // RequestGift query is answered with giftReply.
    gift->OnBoxClick(1);
    shot("gift-opened");
    return 0;
}
