// The game screen's layout. The screen is a split root of two parts: the board's area (the board
// is a world node that the camera frames there; the ready, switch, sit-down and invite buttons and
// the result banners stand over its middle) and the side column: a bar at the top (back, the
// game's name, the spectators), the opponent's seat panel, the move list, the local seat panel and
// the game's buttons or the replay's bar at the bottom, and the chat sheet. In portrait the column
// is the whole screen and the board's area the band between its top and bottom parts; in
// landscape the board stands at the left as tall as the window allows and the column at its right.
#include <algorithm>
#include <cmath>

#include "game/game_ui.h"
#include "i18n/language_utils.h"
#include "platform/engine/engine.h"
#include "ui/arrangement.h"
#include "ui/base_dialog.h"
#include "ui/base_effect_dialog.h"
#include "ui/camera_config.h"
#include "ui/msg_text.h"
#include "ui/flash_text.h"
#include "ui/glory.h"
#include "ui/ui_kit.h"

namespace {

constexpr float kEdge = 16;
constexpr float kTopBar = 92;
constexpr float kPanelHeight = 150;
constexpr float kBottomBar = BottomReviewing::Height;  // the game's buttons and the replay's bar alike
constexpr float kAvatar = 108;
constexpr float kGap = 8;
constexpr float kMoveStrip = 56;        // the move list's strip over the board in portrait
constexpr float kPortraitWidth = 1000;   // a portrait screen's column at most (squarish windows)
constexpr float kColumnMin = 600, kColumnMax = 840;  // the landscape column's width
constexpr float kMargin = 24;           // around the landscape board and column
constexpr float kBubble = 100;          // a chat bubble's strip over a portrait seat card
// The docks stand beside the board in both form factors: above and below it they would take the
// height that lets a portrait board grow to the screen's width. In portrait one stands at each
// side, so that the board keeps the window's middle; in landscape both stand at its right, by
// the column, where the width that a dock at the left would take lets the board be taller.
constexpr Board::Docks kPortraitDocks = Board::Docks::Flanking;
constexpr Board::Docks kLandscapeDocks = Board::Docks::Beside;
Board::Docks DocksFor(bool landscape) { return landscape ? kLandscapeDocks : kPortraitDocks; }

// A seat panel, left to right: the picture (in its turn ring and glow), the flag and the name
// over the rating and the ready mark, the disc of the colour played, the clock. Distances are
// from the panel's left edge, or for the disc and the clock from its right edge. A name too
// long for its room ends in "…" before the disc.
constexpr float kInset = 14;
constexpr float kAvatarCentre = kInset + 8 + kAvatar / 2;
constexpr float kTextLeft = kAvatarCentre + kAvatar / 2 + 30;  // clear of the turn ring
constexpr float kNameLeft = kTextLeft + 44;                     // after the flag
constexpr float kClockWidth = 150;
constexpr float kDisc = 56;
constexpr float kDiscRight = kInset + kClockWidth + 12;
constexpr float kNameRight = kDiscRight + kDisc + 12;
constexpr float kEloWidth = 140;

Ui::Box Corner(Vec2 anchor, Vec2 position, Vec2 size) { return {anchor, anchor, anchor, position, size}; }
// Centred on a point `centre` away from the panel's left middle.
Ui::Box FromLeft(Vec2 centre, Vec2 size) { return {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, centre, size}; }
// From `left` (the left edge) to `right` away from the panel's right edge, centred at height y.
Ui::Box Between(float left, float right, float y, float height) {
    return {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {left, y}, {-left - right, height}};
}

// A seat panel.
UserField* SeatPanel(Node* parent, const std::string& name, const Ui::Box& box) {
    auto* field = parent->AddChild<UserField>(name);
    Ui::Place(field, box);
    auto* card = Ui::Panel(field, "Card", Ui::Fill());
    card->SetColor(Theme::Panel.WithAlpha(0.94f));

    const Vec2 avatarAt{kAvatarCentre, 0};
    // The winner's glow: a halo with four turned rays behind the picture.
    auto* glow = field->AddChild<Node>("Glory");
    Ui::Place(glow, FromLeft(avatarAt, {170, 170}));
    auto* halo = glow->AddChild<Image>("Halo");
    Ui::Place(halo, Ui::At(0, 0, kAvatar + 34, kAvatar + 34));
    halo->SetSprite("shape/circle");
    halo->SetColor(Theme::AccentGold.WithAlpha(0.5f));
    halo->SetRaycastTarget(false);
    for (int i = 0; i < 4; ++i) {
        auto* ray = glow->AddChild<Image>("Ray" + std::to_string(i));
        Ui::Place(ray, Ui::At(0, 0, 168, 14));
        ray->SetColor(Theme::AccentGold.WithAlpha(0.6f));
        ray->SetCornerRadius(7);
        ray->SetLocalRotation(i * 45.0f);
        ray->SetRaycastTarget(false);
    }
    glow->AddComponent<Glory>();
    glow->SetActive(false);

    auto* ring = field->AddChild<Image>("TimeOut");
    Ui::Place(ring, FromLeft(avatarAt, {kAvatar + 22, kAvatar + 22}));
    ring->SetSprite("shape/ring");
    ring->SetColor(Theme::Success);
    ring->SetFillMethod(FillMethod::Radial360);
    ring->SetRaycastTarget(false);
    ring->SetActive(false);

    auto* frame = field->AddChild<Node>("AvatarFrame");
    Ui::Place(frame, FromLeft(avatarAt, {kAvatar, kAvatar}));
    auto* avatar = frame->AddChild<RawImage>("Avatar");
    avatar->StretchToParent();
    // White: the picture or built-in avatar shows in its own colours.
    avatar->SetColor(Color::White());
    avatar->SetCornerRadius(kAvatar / 2);
    avatar->SetOutline(Theme::Outline, Theme::PanelOutline);

    auto* nameLabel = Ui::Label(field, "Name", "", Between(kNameLeft, kNameRight, 28, 46), Ui::TextStyle::Body);
    nameLabel->SetAlign(TextAlign::Left);
    nameLabel->SetBold(true);
    nameLabel->SetWordWrap(false);
    nameLabel->SetEllipsis(true);
    nameLabel->AddComponent<FlashText>();
    field->NameLeftWithFlag = kNameLeft;
    field->NameLeftAlone = kTextLeft;
    auto* flag = field->AddChild<RawImage>("Flag");
    Ui::Place(flag, {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {kTextLeft, 28}, {36, 24}});
    flag->SetCornerRadius(3);
    auto* elo = Ui::Label(field, "Elo", "", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {kTextLeft, -22}, {kEloWidth, 36}},
                          Ui::TextStyle::Muted);
    elo->SetAlign(TextAlign::Left);
    elo->SetWordWrap(false);
    elo->SetEllipsis(true);
    auto* ready = Ui::Panel(field, "Ready", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {kTextLeft + kEloWidth + 8, -22}, {96, 36}},
                            Ui::PanelStyle::Inset);
    ready->SetColor(Theme::Success.WithAlpha(0.22f));
    ready->SetOutline(Theme::OutlineThin, Theme::Success);
    Ui::Label(ready, "Text", "Ready", Ui::Fill(), Ui::TextStyle::Success)->SetFontSize(Theme::FontSmall);
    ready->SetActive(false);

    auto* color = field->AddChild<Image>("Color");
    Ui::Place(color, Corner({1, 0.5f}, {-kDiscRight, 0}, {kDisc, kDisc}));
    color->SetSprite("shape/circle");
    color->SetRaycastTarget(false);
    auto* colorText = color->AddChild<Label>("Text");
    colorText->StretchToParent();
    colorText->SetFontSize(32);
    colorText->SetBold(true);

    Ui::Panel(field, "Clock", Corner({1, 0.5f}, {-kInset, 0}, {kClockWidth, 72}), Ui::PanelStyle::Inset);
    auto* time = Ui::Label(field, "Time", "", Corner({1, 0.5f}, {-kInset, 0}, {kClockWidth, 72}), Ui::TextStyle::Heading);
    time->SetColor(Theme::Text);
    time->SetWordWrap(false);

    // The seat's chat bubble; the arrangement gives it its strip (over the card or the column).
    field->AddChild<InstantMessage>("InstantMessage");
    return field;
}

void BuildBubble(InstantMessage* m) {
    auto* bubble = m->AddChild<Node>("Bubble");
    Ui::Place(bubble, {{0, 1}, {0, 1}, {0, 1}, {-m->Width, m->TopY}, InstantMessage::BubbleSize});
    auto* box = bubble->AddChild<Image>("Box");
    box->StretchToParent();
    box->SetColor(Color::FromRgb(0xFFF7EA));
    box->SetCornerRadius(24);
    box->SetOutline(Theme::Outline, Theme::PanelOutline);
    box->SetRaycastTarget(false);
    auto* msg = bubble->AddChild<Label>("Msg");
    msg->StretchToParent();
    msg->SetSizeDelta({-60, -16});
    msg->SetColor(Color::FromRgb(0x2A1C14));
    msg->SetFontSize(InstantMessage::TextFontSize);
    InstantMessage::Refs().Bind(*m, m);
    m->SetActive(false);
}

Label* Banner(Node* parent, const std::string& name, const std::string& key, float y, Vec2 size, int font,
              Color color) {
    auto* ribbon = Ui::Panel(parent, name + "Ribbon", Ui::At(0, y, size.x, size.y));
    ribbon->SetColor(Theme::BackgroundRaised.WithAlpha(0.92f));
    ribbon->SetOutline(Theme::Outline, Theme::PanelOutline);
    ribbon->SetRaycastTarget(false);
    ribbon->SetActive(false);
    auto* label = Ui::Label(parent, name, key, Ui::At(0, y, size.x, size.y), Ui::TextStyle::Title);
    label->SetFontSize(font);
    label->SetColor(color);
    label->SetWordWrap(false);
    label->SetActive(false);
    return label;
}

}  // namespace

const SceneRefs<GameUI>& GameUI::Refs() {
    static const SceneRefs<GameUI> refs{
        {"BoardArea", &GameUI::BoardArea},
        {"Side", &GameUI::Side},
        {"Side/TopBar", &GameUI::TopBar},
        {"Side/TopBar/GameMode", &GameUI::GameMode},
        {"Side/TopBar/BackButton", &GameUI::BackButton},
        {"BoardArea/InviteButton", &GameUI::InviteButton},
        {"Side/BottomPlaying", &GameUI::BottomPlaying},
        {"Side/BottomReviewing", &GameUI::BottomReviewing},
        {"Side/MyFlag", &GameUI::MyFlag},
        {"Side/Me", &GameUI::Me},
        {"Side/Opp", &GameUI::Opp},
        {"Side/MoveList", &GameUI::MoveList},
        {"Side/TopBar/Viewers/ViewerCount", &GameUI::ViewerCount},
        {"Side/ViewerMessage", &GameUI::ViewerMessage},
        {"BoardArea/ReadyButton", &GameUI::ReadyButton},
        {"BoardArea/SwitchButton", &GameUI::SwitchButton},
        {"BoardArea/SitdownButton", &GameUI::SitdownButton},
        {"Side/BottomPlaying/LoseButton", &GameUI::LoseButton},
        {"Side/BottomPlaying/DrawButton", &GameUI::DrawButton},
        {"Side/BottomPlaying/UndoButton", &GameUI::UndoButton},
        {"Side/BottomPlaying/ChatButton", &GameUI::ChatButton},
        {"BoardArea/WinText", &GameUI::WinText},
        {"BoardArea/LoseText", &GameUI::LoseText},
        {"BoardArea/DrawText", &GameUI::DrawText},
        {"BoardArea/EloWin", &GameUI::EloWin},
        {"BoardArea/EloLose", &GameUI::EloLose},
        {"BoardArea/EloDraw", &GameUI::EloDraw},
        {"Side/ChatDialog", &GameUI::ChatDialog}};
    return refs;
}

Ui::Arrangement GameUI::ArrangementFor(Vec2 size) const {
    using namespace Ui;
    // Portrait: one column down the whole screen (at most kPortraitWidth wide), the board's area
    // the band its top and bottom parts leave, the banner's room under it all.
    const float pw = std::min(size.x, kPortraitWidth);
    const Rect portrait{(size.x - pw) / 2, mBottomReserve, pw, std::max(size.y - mBottomReserve, 0.0f)};
    const auto pc = Column(portrait, {Fixed(kTopBar), Fixed(kGap), Fixed(kPanelHeight), Fixed(kMoveStrip), Grow(),
                                      Fixed(kPanelHeight), Fixed(kGap), Fixed(kBottomBar)});
    const Rect pBoard = pc[4];

    // Landscape: the board's area at the left as tall as the window, sized to the board with its
    // docks beside it; the column at its right; what is left over splits to both sides.
    const Rect world = Board::Bounds(kLandscapeDocks);
    const float tall = size.y - 2 * kMargin;
    const float ideal = tall * world.width / world.height;
    const float column = std::clamp(size.x - ideal - 3 * kMargin, kColumnMin, kColumnMax);
    const float boardW = std::max(std::min(ideal, size.x - column - 3 * kMargin), 0.0f);
    const float left = std::max((size.x - boardW - column - kMargin) / 2, 0.0f);
    const Rect lBoard{left, kMargin, boardW, tall};
    const Rect lSide{left + boardW + kMargin, kMargin, column, tall};
    const Rect lLocal{0, 0, column, tall};
    const auto lc = Column(lLocal, {Fixed(kTopBar), Fixed(kGap), Fixed(kPanelHeight), Fixed(kGap), Grow(),
                                    Fixed(kGap), Fixed(kPanelHeight), Fixed(kGap), Fixed(kBottomBar)});
    // The column's parts in its own space: the portrait column stands on the whole height, from
    // the portrait rectangle's left edge.
    auto local = [&](Rect r) {
        r.x -= portrait.x;
        return r;
    };
    const Rect pTop = local(pc[0]), pOpp = Inset(local(pc[2]), kEdge, 0), pMoves = Inset(local(pc[3]), kEdge, kGap / 2);
    const Rect pMe = Inset(local(pc[5]), kEdge, 0), pBottom = local(pc[7]);
    const Rect lTop = lc[0], lOpp = Inset(lc[2], kEdge, 0), lMoves = Inset(lc[4], kEdge, 0), lMe = Inset(lc[6], kEdge, 0);
    const Rect lBottom = lc[8];
    // The "You" tag sits in the local seat's top right corner, above its clock.
    auto tag = [](const Rect& me) { return Rect{me.XMax() - 64 - 110, me.YMax() - 34 - 3, 110, 34}; };
    // The chat bubbles' strips, never over the board nor over the move list (whose newest moves
    // they would hide): a seat's bubble stands over its own card between the picture and the
    // clock, the spectators' over the top bar's title. A seat's strip is in its card's own space.
    auto onCard = [](const Rect& card) {
        const float right = kInset + kClockWidth + 12;
        return Rect{kTextLeft, (card.height - kBubble) / 2, card.width - kTextLeft - right, kBubble};
    };
    auto title = [](const Rect& top) {
        const float reach = kEdge + 140 + kEdge;  // clear of the back button and the spectators' count
        return Rect{top.x + reach, top.y, top.width - 2 * reach, top.height};
    };
    Arrangement table{
        {BoardArea, BoxOf(pBoard), BoxOf(lBoard)},
        {Side, BoxOf({portrait.x, 0, portrait.width, size.y}), BoxOf(lSide)},
        {TopBar, BoxOf(pTop), BoxOf(lTop)},
        {Opp, BoxOf(pOpp), BoxOf(lOpp)},
        {MoveList, BoxOf(pMoves), BoxOf(lMoves)},
        {Me, BoxOf(pMe), BoxOf(lMe)},
        {MyFlag, BoxOf(tag(pMe)), BoxOf(tag(lMe))},
        {BottomPlaying, BoxOf(pBottom), BoxOf(lBottom)},
        {BottomReviewing, BoxOf(pBottom), BoxOf(lBottom)},
        {Opp->InstantMessage, BoxOf(onCard(pOpp)), BoxOf(onCard(lOpp))},
        {Me->InstantMessage, BoxOf(onCard(pMe)), BoxOf(onCard(lMe))},
        {ViewerMessage, BoxOf(title(pTop)), BoxOf(title(lTop))},
    };
    // What stands over the board's middle (the ready, switch, sit-down and invite buttons, the
    // banners) is centred on the board itself: its docks stand at one side, so the board's middle
    // lies that much off the area's.
    auto boardMiddle = [&](const Rect& area, Board::Docks docks) {
        const Rect bounds = Board::Bounds(docks);
        const float k = std::min(area.width / bounds.width, area.height / bounds.height);
        return -bounds.Center().x * k;
    };
    const float pMiddle = boardMiddle(pBoard, kPortraitDocks), lMiddle = boardMiddle(lBoard, kLandscapeDocks);
    for (size_t i = 0; i < BoardArea->ChildCount(); ++i) {
        Node* n = BoardArea->Child(i);
        if (n->AnchorMin() != Vec2{0.5f, 0.5f} || n->AnchorMax() != Vec2{0.5f, 0.5f}) continue;
        const Vec2 at = n->AnchoredPosition(), size = n->SizeDelta();
        table.push_back({n, At(pMiddle, at.y, size.x, size.y), At(lMiddle, at.y, size.x, size.y)});
    }
    return table;
}

void GameUI::FrameBoard() {
    Engine* engine = GetEngine();
    const Board::Docks docks = DocksFor(engine && engine->Landscape());
    if (mBoard) mBoard->PlaceDocks(docks);
    if (CameraConfig::instance) {
        Rect world = Board::Bounds(docks);
        if (mBoard) {
            const Vec2 at = mBoard->WorldPosition(), scale = mBoard->WorldScale();
            world = {at.x + world.x * scale.x, at.y + world.y * scale.y, world.width * scale.x, world.height * scale.y};
        }
        CameraConfig::instance->Frame(BoardArea, world);
    }
    CentreDialogs(ActiveInHierarchy());
}

void GameUI::CentreDialogs(bool overBoard) {
    Engine* engine = GetEngine();
    if (!engine) return;
    // Beside a column the board's middle is not the window's: the dialogs and toasts (roots that
    // stretch over the whole window) stand centred over the board, their backdrop still covering
    // the whole window.
    float dx = 0;
    if (overBoard && engine->Landscape() && BoardArea) {
        // The board's own middle (its docks stand at one side of it), else the area's.
        float x = BoardArea->LayoutRect().Center().x;
        if (mBoard && CameraConfig::instance && CameraConfig::instance->theCamera)
            x = CameraConfig::instance->theCamera->WorldToScreen(mBoard->WorldPosition()).x / engine->CanvasScale();
        dx = x - engine->CanvasSize().x / 2;
    }
    Node* canvas = engine->Canvas();
    for (size_t i = 0; i < canvas->ChildCount(); ++i) {
        Node* root = canvas->Child(i);
        if (dynamic_cast<MsgText*>(root)) {  // the toast: a line at the middle
            root->SetAnchoredPosition({dx, root->AnchoredPosition().y});
            continue;
        }
        const bool dialog = dynamic_cast<BaseEffectDialog*>(root) || dynamic_cast<BaseDialog*>(root);
        if (!dialog || root->AnchorMin() != Vec2{0, 0} || root->AnchorMax() != Vec2{1, 1}) continue;
        root->SetAnchoredPosition({dx, 0});
        root->SetSizeDelta({2 * std::abs(dx), 0});
    }
}

void GameUI::SetBottomReserve(float units) {
    if (units == mBottomReserve) return;
    mBottomReserve = units;
    Ui::Rearrange(this);
}

GameUI* GameUI::Create(Node* parent, Board* board) {
    auto owned = Node::CreateDetached<GameUI>("GameUI");
    GameUI* ui = owned.get();
    ui->SetActive(false);
    ui->StretchToParent();
    ui->mBoard = board;
    // The split root's two parts; the arrangement gives every part its place.
    auto* area = ui->AddChild<Node>("BoardArea");
    auto* side = ui->AddChild<Node>("Side");

    // The top bar.
    auto* top = Ui::Panel(side, "TopBar", Ui::Top(0, kTopBar), Ui::PanelStyle::Clear);
    top->SetColor(Theme::BackgroundRaised.WithAlpha(0.9f));
    top->SetCornerRadius(Theme::RadiusInput);
    Ui::Button(top, "BackButton", "Back", Corner({0, 0.5f}, {kEdge, 0}, {140, 64}), Ui::ButtonStyle::Secondary);
    Ui::Label(top, "GameMode", "", {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-2 * (kEdge + 140 + kEdge), 60}},
              Ui::TextStyle::Heading)
        ->SetWordWrap(false);
    auto* viewers = Ui::Panel(top, "Viewers", Corner({1, 0.5f}, {-kEdge, 0}, {120, 56}), Ui::PanelStyle::Inset);
    auto* eye = viewers->AddChild<Image>("Eye");
    Ui::Place(eye, {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {14, 0}, {36, 22}});
    eye->SetSprite("shape/circle");
    eye->SetColor(Theme::Text);
    eye->SetRaycastTarget(false);
    auto* pupil = eye->AddChild<Image>("Pupil");
    Ui::Place(pupil, Ui::At(0, 0, 12, 12));
    pupil->SetSprite("shape/circle");
    pupil->SetColor(Theme::PanelInset);
    pupil->SetRaycastTarget(false);
    auto* count = Ui::Label(viewers, "ViewerCount", "", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {56, 44}},
                            Ui::TextStyle::Body);
    count->SetBold(true);
    viewers->SetActive(false);

    // The seats, and the move list's place between them.
    // The move list first, so that the seats' chat bubbles pass over it.
    ui->Moves = ::MoveList::Create(side->AddChild<Node>("MoveList"));
    ui->Opp = SeatPanel(side, "Opp", Ui::Top(kTopBar + kGap, kPanelHeight, kEdge));
    ui->Me = SeatPanel(side, "Me", Ui::Bottom(kBottomBar + kGap, kPanelHeight, kEdge));
    for (UserField* f : {ui->Opp, ui->Me}) {
        UserField::Refs().Bind(*f, f);
        BuildBubble(f->InstantMessage);
    }
    auto* myFlag = Ui::Panel(side, "MyFlag", Ui::At(0, 0, 110, 34), Ui::PanelStyle::Inset);
    myFlag->SetColor(Theme::Accent);
    myFlag->SetOutline(Theme::OutlineThin, Theme::PanelOutline);
    myFlag->SetRaycastTarget(false);
    Ui::Label(myFlag, "Text", "You", Ui::Fill(), Ui::TextStyle::Small)->SetColor(Theme::TextOnAccent);
    BuildBubble(side->AddChild<InstantMessage>("ViewerMessage"));

    // The game's buttons.
    auto* bottom = side->AddChild<Node>("BottomPlaying");
    const char* names[] = {"LoseButton", "DrawButton", "UndoButton", "ChatButton"};
    const char* keys[] = {TextKey("Resign"), TextKey("Draw"), TextKey("Undo"), TextKey("Chat")};
    const Ui::ButtonStyle styles[] = {Ui::ButtonStyle::Danger, Ui::ButtonStyle::Secondary, Ui::ButtonStyle::Secondary,
                                      Ui::ButtonStyle::Primary};
    // Four equal buttons across the bar, whatever its width.
    for (int i = 0; i < 4; ++i)
        Ui::Button(bottom, names[i], keys[i],
                   {{i / 4.0f, 0.5f}, {(i + 1) / 4.0f, 0.5f}, {0.5f, 0.5f}, {(1.5f - i) * (2 * kEdge - Theme::SpaceS) / 4, 0},
                    {-(2 * kEdge + 3 * Theme::SpaceS) / 4, 84}},
                   styles[i]);
    // The replay's bar in the same place, shown instead of the game's buttons during a review;
    // its playback waits for the board's moves to finish.
    auto* reviewing = ::BottomReviewing::Create(side);
    reviewing->SetActive(false);
    ui->Moves->JudgedAt = [handle = NodeHandle<::BottomReviewing>(reviewing)](int32_t index) -> const JudgedMove* {
        const ::BottomReviewing* r = handle.Get();
        return r ? r->JudgedAt(index) : nullptr;
    };
    if (board)
        reviewing->BoardIsMoving = [handle = NodeHandle<Board>(board)] {
            const Board* b = handle.Get();
            return b && b->IsMoving;
        };
    if (board)
        reviewing->ShowBetterMove = [handle = NodeHandle<Board>(board)](int32_t move) {
            if (Board* b = handle.Get()) b->ShowBetterMove(move);
        };

    // A move touched in the move list replays to it; a typed move and the flip go to the board.
    ui->Moves->OnPickMove = [reviewing](int32_t index) { reviewing->GoTo(index); };
    if (board) {
        ui->Moves->PlayMove = [handle = NodeHandle<Board>(board)](int32_t move) {
            Board* b = handle.Get();
            return b && b->PlayMove(move);
        };
        ui->Moves->OnFlip = [handle = NodeHandle<Board>(board)] {
            if (Board* b = handle.Get()) b->Flip();
        };
    }

    // Over the board's middle.
    auto* readyButton = area->AddChild<::ReadyButton>("ReadyButton");
    Ui::Place(readyButton, Ui::At(0, 40, 320, 104));
    auto* readyText = Ui::Label(readyButton, "Text", "Ready", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-44, 0}, {-108, 0}});
    auto* countDisc = readyButton->AddChild<Image>("CountDisc");
    Ui::Place(countDisc, Corner({1, 0.5f}, {-18, 0}, {72, 72}));
    countDisc->SetSprite("shape/circle");
    countDisc->SetColor(Theme::BackgroundRaised.WithAlpha(0.65f));
    countDisc->SetRaycastTarget(false);
    readyButton->Text = countDisc->AddChild<Label>("Count");
    readyButton->Text->StretchToParent();
    Ui::Style(readyButton, Ui::ButtonStyle::Primary);
    readyText->SetFontSize(44);
    readyText->SetBold(true);
    readyText->SetColor(Theme::TextOnAccent);
    readyButton->Text->SetFontSize(34);
    readyButton->Text->SetBold(true);
    readyButton->Text->SetColor(Theme::Title);
    readyButton->SetActive(false);
    Ui::Button(area, "SwitchButton", "Change table", Ui::At(0, -70, 320, 80), Ui::ButtonStyle::Secondary)->SetActive(false);
    Ui::Button(area, "SitdownButton", "Sit down", Ui::At(0, 40, 320, 100))->SetActive(false);
    // Under the two while the player waits for an opponent.
    Ui::Button(area, "InviteButton", "Invite", Ui::At(0, -170, 320, 80))->SetActive(false);

    // The result banners and the change of rating.
    Banner(area, "WinText", "You Win!", 90, {750, 150}, 84, Theme::Title);
    Banner(area, "LoseText", "You Lose!", 90, {750, 150}, 84, Theme::Error);
    Banner(area, "DrawText", "Draw", 90, {750, 150}, 84, Theme::Text);
    Banner(area, "EloWin", "", -50, {300, 76}, 44, Theme::Success);
    Banner(area, "EloLose", "", -50, {300, 76}, 44, Theme::Error);
    Banner(area, "EloDraw", "", -50, {300, 76}, 44, Theme::Text);

    // The chat sheet rises over the column (the whole screen in portrait), never over the board.
    ChatDialog::Create(side);

    Refs().Bind(*ui, ui);
    ui->BackButton->SetOnClick(ui, &GameUI::OnBackButton);
    ui->InviteButton->SetOnClick(ui, &GameUI::OnInviteButton);
    ui->ReadyButton->SetOnClick(ui, &GameUI::OnReadyButton);
    ui->SwitchButton->SetOnClick(ui, &GameUI::OnSwitchButton);
    ui->SitdownButton->SetOnClick(ui, &GameUI::OnSitdownButton);
    ui->LoseButton->SetOnClick(ui, &GameUI::OnSurrenderButton);
    ui->DrawButton->SetOnClick(ui, &GameUI::OnDrawButton);
    ui->UndoButton->SetOnClick(ui, &GameUI::OnUndoButton);
    ui->ChatButton->SetOnClick(ui, &GameUI::OnChatButton);
    ui->Me->Avatar->SetTapHandler(ui, &GameUI::OnMeAvatarClick);
    ui->Opp->Avatar->SetTapHandler(ui, &GameUI::OnOppAvatarClick);
    if (board) board->GameScreen = ui;
    Ui::ArrangeOnResize(ui, [ui](Vec2 size) { return ui->ArrangementFor(size); }, [ui] { ui->FrameBoard(); });
    return parent->Attach(std::move(owned));
}
