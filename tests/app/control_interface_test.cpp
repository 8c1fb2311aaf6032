// The control interface two ways: in process on a scene of controls built for the purpose (what
// a tap, a click, typing and the back key do), and through the real `pavoro --headless --control`
// on its first screen (every command over standard input and output, malformed lines, the end of
// the input).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "app/control_interface.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "rules/room_data.h"
#include "tests/e2e/e2e_harness.h"

namespace {

using Json = nlohmann::json;

// A 750 x 1334 window (one canvas unit a pixel): a button at the top-left, a toggle, a field, a
// piece in the middle of the board.
class InProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        engine.SetScreenSize(750, 1334);
        engine.MainCamera().SetOrthographicSize(6.67f);
        button = Place(engine.Canvas()->AddChild<Button>("Play"), 0, 1234, 200, 100);
        button->SetOnClick([this] { ++clicks; });
        button->AddChild<Label>("Label")->SetText("<b>Play</b>");
        toggle = Place(engine.Canvas()->AddChild<Toggle>("Sound"), 300, 1234, 100, 100);
        field = Place(engine.Canvas()->AddChild<InputField>("Name"), 0, 1000, 400, 80);
        field->SetOnSubmit([this](const std::string& t) { submitted = t; });
        piece = engine.World()->AddChild("Piece");
        piece->SetSizeDelta({1, 1});
        piece->SetTapHandler([this] { ++pieceTaps; });
        engine.SetOnBackKey([this] { ++backs; });
        control = std::make_unique<ControlInterface>(engine, ControlInterface::Options{fds[0], &out});
    }
    void TearDown() override {
        control.reset();
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    // Anchored at the bottom-left corner of the canvas, in canvas units (y upwards).
    template <class T>
    T* Place(T* n, float x, float y, float w, float h) {
        n->SetAnchors({0, 0}, {0, 0});
        n->SetPivot({0, 0});
        n->SetAnchoredPosition({x, y});
        n->SetSizeDelta({w, h});
        return n;
    }
    // Sends one line and runs the loop (a frame, then Step) until it is answered.
    Json Send(const std::string& line) {
        const std::string data = line + "\n";
        EXPECT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        const size_t before = Answers();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Answers() == before && std::chrono::steady_clock::now() < end) {
            engine.Frame(1.0 / 60);
            running = control->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::string last, l;
        std::istringstream in(out.str());
        while (std::getline(in, l)) last = l;
        return Answers() > before ? Json::parse(last) : Json{{"ok", false}, {"why", "test: no answer"}};
    }
    size_t Answers() const {
        const std::string s = out.str();
        return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
    }

    int fds[2] = {-1, -1};
    std::ostringstream out;
    Engine engine;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    InputField* field = nullptr;
    Node* piece = nullptr;
    std::unique_ptr<ControlInterface> control;
    int clicks = 0, pieceTaps = 0, backs = 0;
    std::string submitted;
    bool running = true;
};

TEST_F(InProcess, TapGoesThroughHitTestingAndACoveringOverlayRefusesIt) {
    EXPECT_EQ(Send("tap Canvas/Play"), (Json{{"ok", true}, {"path", "Canvas/Play"}}));
    EXPECT_EQ(clicks, 1);
    // The icon on a button passes the tap to the button.
    EXPECT_EQ(Send("tap Canvas/Play/Label")["path"], "Canvas/Play");
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(Send("tap World/Piece")["ok"]);
    EXPECT_EQ(pieceTaps, 1);

    // A full-screen panel left over the scene: nothing under it can be tapped, as with a click.
    auto* overlay = engine.Canvas()->AddChild<Image>("Overlay");
    overlay->StretchToParent();
    Json r = Send("tap Canvas/Play");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["why"], "covered by Canvas/Overlay");
    EXPECT_EQ(Send("tap World/Piece")["why"], "covered by Canvas/Overlay");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(pieceTaps, 1);
    overlay->SetActive(false);

    button->SetInteractable(false);
    EXPECT_EQ(Send("tap Canvas/Play")["why"], "not interactable");
    button->SetActive(false);
    EXPECT_EQ(Send("tap Canvas/Play")["why"], "not active");
    EXPECT_EQ(Send("tap Canvas/Gone")["why"], "no such node: Canvas/Gone");
    EXPECT_EQ(clicks, 2);
}

TEST_F(InProcess, ClickPicksTheNodeAtAWindowPointFromTheTopLeft) {
    // The button's rectangle is the top 100 pixels, left 200.
    EXPECT_EQ(Send("click 100 50"), (Json{{"ok", true}, {"path", "Canvas/Play"}}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Send("click 350 50")["path"], "Canvas/Sound");
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(Send("click 375 667")["path"], "World/Piece");
    EXPECT_EQ(pieceTaps, 1);
    EXPECT_EQ(Send("click 700 700"), (Json{{"ok", true}, {"path", nullptr}}));
    EXPECT_EQ(Send("click 751 10")["why"], "outside the window");
}

TEST_F(InProcess, TheAnswerNamesWhatTheTouchReachedEvenWhenTheTouchRenamesOrRemovesIt) {
    // A target marker renames itself when tapped; a closing dialog's button goes with it.
    piece->SetTapHandler([this] { piece->SetName("Used"); });
    EXPECT_EQ(Send("tap World/Piece")["path"], "World/Piece");
    EXPECT_EQ(Send("click 375 667")["path"], "World/Used");
    button->SetOnClick([this] { button->Destroy(); });
    EXPECT_EQ(Send("click 100 50")["path"], "Canvas/Play");
    EXPECT_EQ(Send("scene")["nodes"].dump().find("Canvas/Play"), std::string::npos);
}

TEST_F(InProcess, TypeFocusesTheFieldAndSubmitSendsItsText) {
    EXPECT_EQ(Send("type Canvas/Name Zhāng 三"), (Json{{"ok", true}, {"text", "Zhāng 三"}}));
    EXPECT_EQ(engine.FocusedField(), field);
    EXPECT_EQ(Send("type Canvas/Name  and more")["text"], "Zhāng 三 and more");
    EXPECT_TRUE(Send("submit Canvas/Name")["ok"]);
    EXPECT_EQ(submitted, "Zhāng 三 and more");
    EXPECT_EQ(engine.FocusedField(), nullptr);

    field->SetInteractable(false);
    EXPECT_EQ(Send("type Canvas/Name x")["why"], "Canvas/Name is not interactable");
    EXPECT_EQ(Send("submit Canvas/Play")["why"], "Canvas/Play is a Button, not an input field");
    EXPECT_EQ(Send("type Canvas/Play x")["why"], "Canvas/Play is a Button, not an input field");
    EXPECT_EQ(field->Text(), "Zhāng 三 and more");
}

TEST_F(InProcess, BackIsAnsweredAfterTheFrameThatSawIt) {
    const Json r = Send("back");
    EXPECT_TRUE(r["ok"]);
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(running);
}

TEST_F(InProcess, KeyIsAnsweredAfterTheFrameThatSawItAndAFocusedFieldTakesEnter) {
    // A probe that notes the keys of every frame.
    struct Probe : Node {
        std::vector<Key>* seen;
        void OnFrame(float) override {
            for (Key k : {Key::Left, Key::End, Key::F11, Key::SecondaryClick})
                if (GetEngine()->KeyDown(k)) seen->push_back(k);
        }
    };
    std::vector<Key> seen;
    engine.Canvas()->AddChild<Probe>("Probe")->seen = &seen;
    for (const char* name : {"Left", "End", "F11", "RightClick"}) EXPECT_TRUE(Send(std::string("key ") + name)["ok"]);
    EXPECT_EQ(seen, (std::vector<Key>{Key::Left, Key::End, Key::F11, Key::SecondaryClick}));
    EXPECT_TRUE(Send("key Escape")["ok"]);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(Send("key Q")["ok"]);
    EXPECT_FALSE(Send("key")["ok"]);

    Send("type Canvas/Name h2e2");
    EXPECT_TRUE(Send("key Enter")["ok"]);
    EXPECT_EQ(submitted, "h2e2");
}

TEST_F(InProcess, DragCarriesAWorldNodeToTheOneItIsReleasedOverAndWheelScrollsAList) {
    // The piece at the window's centre, a target one world unit (100 px) right of it.
    auto* target = engine.World()->AddChild("Target");
    target->SetSizeDelta({1, 1});
    target->SetLocalPosition({1, 0});
    int targetTaps = 0;
    target->SetTapHandler([&] { ++targetTaps; });
    EXPECT_EQ(Send("drag 375 667 475 667"), (Json{{"ok", true}, {"from", "World/Piece"}, {"to", "World/Target"}}));
    EXPECT_EQ(pieceTaps, 1);
    EXPECT_EQ(targetTaps, 1);
    EXPECT_EQ(Send("drag 375 667 800 667")["why"], "outside the window");
    EXPECT_EQ(Send("drag 1 2 3")["ok"], false);

    auto* list = Place(engine.Canvas()->AddChild<ScrollView>("List"), 0, 200, 400, 200);
    list->Content()->SetSizeDelta({0, 1000});
    EXPECT_EQ(Send("wheel 100 1034 -2"), (Json{{"ok", true}, {"scrolled", true}}));
    EXPECT_FLOAT_EQ(list->Content()->AnchoredPosition().y, 2 * Engine::WheelStep);
    EXPECT_EQ(Send("wheel 600 1034 -2"), (Json{{"ok", true}, {"scrolled", false}}));
}

TEST_F(InProcess, SceneListsActiveNodesWithKindTextToggleStateSpriteAndWindowRectangle) {
    toggle->SetIsOn(true);
    toggle->SetColor(Color::FromRgb(0x71C07A, 0.5f));
    field->SetPassword(true);
    field->SetText("abc");
    engine.Canvas()->AddChild<Label>("Hidden")->SetActive(false);
    engine.Canvas()->AddChild<Label>("Emoji")->SetText("<b>Ann:</b> <sprite=\"EmojiOne\" index=7> ok");
    engine.Canvas()->AddChild<RawImage>("Avatar")->SetSprite("avatar/3");
    const Json r = Send("scene");
    ASSERT_TRUE(r["ok"]);
    std::map<std::string, Json> byPath;
    for (const Json& n : r["nodes"]) byPath[n["path"]] = n;
    EXPECT_EQ(byPath.count("Canvas/Hidden"), 0u);
    EXPECT_EQ(byPath.count("Canvas"), 0u);
    EXPECT_EQ(byPath["Canvas/Play"], (Json{{"path", "Canvas/Play"}, {"kind", "Button"}, {"text", "Play"},
                                           {"interactable", true}, {"on", nullptr}, {"rect", {0, 0, 200, 100}},
                                           {"color", "#FFFFFFFF"}, {"sprite", ""}}));
    // An image's colour as it is set, rounded to bytes; a label has none.
    EXPECT_EQ(byPath["Canvas/Sound"]["color"], "#71C07A80");
    EXPECT_FALSE(byPath["Canvas/Play/Label"].contains("color"));
    EXPECT_EQ(byPath["Canvas/Avatar"]["sprite"], "avatar/3");
    EXPECT_FALSE(byPath["Canvas/Play/Label"].contains("sprite"));
    EXPECT_EQ(byPath["Canvas/Play/Label"]["kind"], "Label");
    EXPECT_EQ(byPath["Canvas/Play/Label"].count("sprites"), 0u);
    // An inline picture draws no text; the label names it.
    EXPECT_EQ(byPath["Canvas/Emoji"]["text"], "Ann:  ok");
    EXPECT_EQ(byPath["Canvas/Emoji"]["sprites"], (Json{"EmojiOne/7"}));
    EXPECT_EQ(byPath["Canvas/Sound"]["on"], true);
    EXPECT_EQ(byPath["Canvas/Sound"]["text"], nullptr);
    EXPECT_EQ(byPath["Canvas/Name"]["text"], "\u2022\u2022\u2022");
    EXPECT_EQ(byPath["Canvas/Name"]["rect"], (Json{0, 254, 400, 80}));
    // A world node through the camera: one unit is 100 pixels, centred in the window.
    EXPECT_EQ(byPath["World/Piece"]["rect"], (Json{325, 617, 100, 100}));
    EXPECT_EQ(byPath["World/Piece"]["interactable"], true);
    EXPECT_EQ(byPath["World/Piece"]["kind"], "Node");
}

TEST_F(InProcess, UntilWaitsForANodeToBecomeActive) {
    auto* later = engine.Canvas()->AddChild<Label>("Later");
    later->SetActive(false);
    later->SetText("Round 2");
    // Activated half a second from now, while `until` waits.
    struct Activator : Node {
        Node* target = nullptr;
        double at = 0;
        void OnFrame(float) override {
            if (target && GetEngine()->Time() >= at) target->SetActive(true);
        }
    };
    auto* a = engine.Canvas()->AddChild<Activator>("Activator");
    a->target = later;
    a->at = engine.Time() + 0.5;
    EXPECT_TRUE(Send("until Canvas/Later 10")["ok"]);
    EXPECT_TRUE(later->ActiveInHierarchy());
    EXPECT_TRUE(Send("untiltext \"Round 2\" 1")["ok"]);
    EXPECT_TRUE(Send("untiltext Round 2")["ok"]);  // "2" is taken as the time-out: "Round" is shown
}

TEST_F(InProcess, BoardReportsTheTableTheClientHoldsWithTheViewOnEachSquare) {
    RoomData::Reset();
    RoomData::Reset(false);
    RoomData::UserTurn = PieceColor::Red;
    Json b = Send("board");
    ASSERT_TRUE(b["ok"]) << b;
    EXPECT_EQ(b["fen"], "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w");
    EXPECT_EQ(b["turn"], "red");
    EXPECT_EQ(b["mine"], nullptr);  // nobody seated
    EXPECT_EQ(b["moves"], 0);
    EXPECT_EQ(b["moving"], false);
    ASSERT_EQ(b["pieces"].size(), 32u);
    std::string cannon;
    for (const auto& [name, square] : b["pieces"].items())
        if (square == "h2") cannon = name;
    EXPECT_EQ(cannon.rfind("RedCannon", 0), 0u) << cannon;

    // h2e2: the same view on its new square, Blue to move.
    ASSERT_TRUE(RoomData::Move(7, 2, 4, 2, 0, false));
    b = Send("board");
    EXPECT_EQ(b["fen"], "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b");
    EXPECT_EQ(b["turn"], "blue");
    EXPECT_EQ(b["moves"], 1);
    EXPECT_EQ(b["pieces"][cannon], "e2");
    EXPECT_EQ(Send("board now")["why"], "usage: board");
    RoomData::Reset();
}

TEST_F(InProcess, EndOfInputQuits) {
    EXPECT_TRUE(Send("frames 1")["ok"]);
    close(fds[1]);
    fds[1] = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running && std::chrono::steady_clock::now() < end) {
        running = control->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(running);
}

// --- the real executable ------------------------------------------------------------------

class ControlExecutable : public ::testing::Test {
protected:
    e2e::Client client;  // headless, no server: the first screen, trying to connect
};

TEST_F(ControlExecutable, FramesRunAtOnceAndCount) {
    const Json a = client.Send("frames 1");
    ASSERT_TRUE(a["ok"]) << a;
    // The loop's own real-time frames go on between commands: at least the 30.
    const Json b = client.Send("frames 30");
    EXPECT_GE(b["frame"].get<long>(), a["frame"].get<long>() + 30);
    EXPECT_EQ(client.Send("wait 0.1"), (Json{{"ok", true}}));
    EXPECT_GT(client.Send("frames 1")["frame"].get<long>(), b["frame"].get<long>() + 1);
}

TEST_F(ControlExecutable, UntilAndUntilTextWaitForTheScene) {
    // With no server to reach, the first screen is the menu under the connecting overlay.
    EXPECT_TRUE(client.Until("Canvas/ConnectPanel", 5));
    EXPECT_TRUE(client.UntilText("Connecting..."));
    EXPECT_TRUE(client.UntilText("Trying again", 5));
    const auto start = std::chrono::steady_clock::now();
    const Json r = client.Send("until Canvas/NoSuchScreen 0.3");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["why"], "time-out: Canvas/NoSuchScreen does not exist");
    EXPECT_EQ(client.Send("untiltext NotOnScreen 0.2")["ok"], false);
}

TEST_F(ControlExecutable, SceneDescribesTheFirstScreenInWindowPixels) {
    const Json title = client.SceneNode("Canvas/ConnectPanel/Panel/Title");
    ASSERT_TRUE(title.is_object()) << client.Scene();
    EXPECT_EQ(title["kind"], "Label");
    EXPECT_EQ(title["text"], "Connecting...");
    EXPECT_EQ(title["interactable"], false);
    EXPECT_EQ(title["on"], nullptr);
    // 450 x 800: 0.6 pixels a canvas unit; the heading is 500 x 56 units, 30 under the middle.
    EXPECT_EQ(title["rect"], (Json{75, 401, 300, 34}));
    EXPECT_EQ(client.SceneNode("Canvas/MenuUI")["kind"], "Node");
    EXPECT_EQ(client.SceneNode("Canvas/ConnectPanel")["kind"], "Image");
    // The board waits hidden until a table is entered.
    EXPECT_EQ(client.SceneNode("World/Board/BoardSprite/Frame"), nullptr);
    // Inactive dialogs are left out.
    EXPECT_EQ(client.SceneNode("Canvas/MsgDialog"), nullptr);
    EXPECT_EQ(client.SceneNode("Canvas/LoginDialog"), nullptr);
}

TEST_F(ControlExecutable, TapClickTypeSubmitBackAndShotOnTheFirstScreen) {
    // The overlay takes the touches: nothing under it is reached, and a label takes no taps.
    EXPECT_EQ(client.Send("tap Canvas/ConnectPanel/Panel/Title"), (Json{{"ok", false}, {"why", "takes no taps"}}));
    EXPECT_EQ(client.Send("click 225 400"), (Json{{"ok", true}, {"path", nullptr}}));
    EXPECT_EQ(client.Send("type Canvas/ConnectPanel/Panel/Title hello")["why"],
              "Canvas/ConnectPanel/Panel/Title is a Label, not an input field");
    EXPECT_EQ(client.Send("submit Canvas/ConnectPanel/Panel/Title")["why"],
              "Canvas/ConnectPanel/Panel/Title is a Label, not an input field");
    EXPECT_EQ(client.Send("back")["ok"], true);
    EXPECT_EQ(client.Send("shot /tmp/never.png")["ok"], false);  // headless: no renderer
    EXPECT_EQ(client.Quit(), 0);
}

TEST_F(ControlExecutable, MalformedLinesAreRefusedAndTheClientGoesOn) {
    const std::string tooLong(ControlInterface::MaxLineBytes + 10, 'x');
    for (const std::string line : {"", "   ", "bogus", "FRAMES 1", "frames", "frames 0", "frames 1.5", "frames -3",
                                   "frames 2 3", "frames 9999999999", "wait", "wait -1", "wait nan", "wait 1e9",
                                   "later", "later -1", "later 1 2", "until", "until Canvas/Title x",
                                   "until Canvas/Title 1 2", "untiltext",
                                   "untiltext \"open", "tap", "tap \"Canvas/Title", "tap Canvas//Title", "tap /",
                                   "tap Elsewhere/Title", "click", "click 1", "click a b", "click -5 10",
                                   "click 10 99999", "type", "type Canvas/Nope x", "submit", "back now", "scene x",
                                   "shot", "quit now", "\xff\xfe\x01", "type Canvas/Title \xc3"}) {
        SCOPED_TRACE(line);
        const Json r = client.SendRaw(line);
        EXPECT_EQ(r["ok"], false) << r;
        EXPECT_TRUE(r.contains("why") && r["why"].is_string() && !r["why"].get<std::string>().empty()) << r;
    }
    EXPECT_EQ(client.SendRaw(tooLong)["why"], "line longer than 65536 bytes");
    EXPECT_TRUE(client.Send("frames 1")["ok"]);
    EXPECT_EQ(client.Quit(), 0);
}

TEST_F(ControlExecutable, EndOfInputQuitsWithExitCodeZero) {
    EXPECT_TRUE(client.Send("frames 1")["ok"]);
    client.GetProcess().CloseInput();
    EXPECT_EQ(client.GetProcess().Wait(10), 0);
    EXPECT_EQ(client.GetProcess().ReadLine(0.1), std::nullopt);  // nothing but answers on stdout
}

TEST(ControlWindow, ShotWritesThePngOfTheNextFrameUnderTheOffscreenDriver) {
    e2e::Client::Options o;
    o.headless = false;
    e2e::Client client(o);
    const std::string path = client.DataFolder() + "/shot.png";
    ASSERT_TRUE(client.Send("frames 2")["ok"]);
    EXPECT_EQ(client.Send("shot " + path), (Json{{"ok", true}}));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(client.Send("shot /no/such/folder/x.png")["ok"], false);
    EXPECT_TRUE(client.SceneNode("Canvas/ConnectPanel").is_object());
}

}  // namespace
