/*
 * Runs the engine and the SDL backend together: tests build nodes, call Frame to draw them, and
 * read pixels back, or push SDL events and call PumpEvents to hand them to the engine. Pushed
 * events wait in SDL's queue until that call, and key state then needs a Frame before it can be
 * read. Window and pixel coordinates have y growing down from the top, while canvas and world have
 * it growing up, so points are flipped between the two. Most cases share a 375 x 667 window with a
 * black background.
 */
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Every case renders in software through SDL's offscreen driver: no display needed.
class SdlBackendTest : public ::testing::Test {
protected:
    // SDL reads this variable when its video part starts, so it has to be set before any test
    // opens the backend.
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override {
        SdlOptions o;
        o.width = 375;  // half the reference canvas: 0.5 px a unit
        o.height = 667;
        o.capture = true;
        ASSERT_TRUE(backend.Open(engine, o));
        // On black, a lit colour channel can only come from something a test has drawn.
        backend.background = Color::Black();
    }

    struct Rgb { int r, g, b; };
    // The buffer starts as zeros, so a pixel that cannot be read comes back black and is also
    // reported as a failure with its coordinates.
    Rgb Pixel(int x, int y) {
        uint8_t p[4] = {0, 0, 0, 0};
        EXPECT_TRUE(backend.LastFramePixel(x, y, p)) << x << "," << y;
        return {p[0], p[1], p[2]};
    }
    // Window coordinates (y down) of a canvas point.
    void Click(Vec2 canvas) {
        // Canvas units times the scale give pixels, and y is then flipped: (100, 100) at scale 0.5
        // becomes x 50, y 667 - 50 = 617.
        const int x = static_cast<int>(canvas.x * engine.CanvasScale());
        const int y = backend.OutputHeight() - static_cast<int>(canvas.y * engine.CanvasScale());
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        // SDL copies the event when it is pushed, so the same one can be changed into the release,
        // keeping its position.
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        // A failed assertion here leaves this helper, not the test that called it, which goes on
        // to its own checks.
        ASSERT_TRUE(backend.PumpEvents(engine));
    }
    // Only queues the event; the caller pumps. Inside the fixture this name hides the Key
    // enumeration, which is why the tests write ::Key.
    void Key(SDL_Keycode key, Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }

    // Declared before the backend, so it is destroyed after it.
    Engine engine;
    SdlBackend backend;
};

TEST_F(SdlBackendTest, DrawsWorldThroughTheCameraAndInterfaceThroughTheCanvas) {
    // 66.7 pixels a unit, so the 2-unit square reaches about 67 pixels each side of the centre,
    // and a point 80 pixels out is off it.
    engine.MainCamera().SetOrthographicSize(5);  // 667 px for 10 units
    auto* square = engine.World()->AddChild<Image>("Square");
    square->SetSizeDelta({2, 2});
    square->SetColor(Color::FromRgb(0x0000FF));
    auto* half = engine.Canvas()->AddChild<Image>("Half");
    half->SetAnchors({0, 0}, {0, 0});
    half->SetPivot({0, 0});
    half->SetSizeDelta({200, 100});  // 100 x 50 px at the bottom left
    half->SetColor(Color::FromRgb(0xFF0000));
    half->SetFillMethod(FillMethod::Horizontal);
    // Half of the 100-pixel width is drawn, x 0..50 from the left, so x 20 is red and x 80 stays
    // black.
    half->SetFillAmount(0.5f);
    engine.Frame(1.0 / 60);

    const Rgb centre = Pixel(375 / 2, 667 / 2);
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(centre.r, 0);
    const Rgb outside = Pixel(375 / 2 + 80, 667 / 2);  // 1.2 units to the right: off the square
    EXPECT_EQ(outside.b, 0);
    EXPECT_EQ(Pixel(20, 667 - 20).r, 255);   // the filled half
    EXPECT_EQ(Pixel(80, 667 - 20).r, 0);     // the unfilled half
}

TEST_F(SdlBackendTest, RadialFillShowsItsShareClockwiseFromTheTop) {
    auto* ring = engine.Canvas()->AddChild<Image>("Ring");
    ring->SetSizeDelta({400, 400});  // 200 x 200 px round the screen's centre
    ring->SetColor(Color::FromRgb(0xFFFFFF));
    // No fill method is set, so this also shows that radial is the default. 0.3 of a turn is 108
    // degrees clockwise from the top: the top right point at 45 degrees is lit, while those at 225
    // and 315 are not.
    ring->SetFillAmount(0.3f);
    engine.Frame(1.0 / 60);
    const int cx = 375 / 2, cy = 667 / 2;
    EXPECT_EQ(Pixel(cx + 50, cy - 50).r, 255);  // top right: inside the first quarter
    EXPECT_EQ(Pixel(cx - 50, cy + 50).r, 0);    // bottom left: not reached
    EXPECT_EQ(Pixel(cx - 50, cy - 50).r, 0);    // top left: the last quarter
}

TEST_F(SdlBackendTest, LabelsDrawCjkTextInTheirColour) {
    // Without a font the label would draw nothing, so the test stops here with a clear cause
    // rather than at the pixel count.
    ASSERT_FALSE(SdlBackend::FindFont().empty());
    auto* label = engine.Canvas()->AddChild<Label>("L");
    label->StretchToParent();
    label->SetFontSize(200);
    label->SetColor(Color::FromRgb(0x00FF00));
    label->SetText("<b>象</b>");
    engine.Frame(1.0 / 60);
    int green = 0;
    // Taking every second pixel both ways reads a quarter of the screen, which is enough for
    // counting and much quicker.
    for (int y = 0; y < 667; y += 2)
        for (int x = 0; x < 375; x += 2) {
            const Rgb p = Pixel(x, y);
            // Strict limits leave out the soft edges of the glyph, which blend with the black
            // background.
            if (p.g > 200 && p.r < 50 && p.b < 50) ++green;
        }
    EXPECT_GT(green, 300);
    // The limit is about a quarter of the points sampled. A solid block filling the label would go
    // over it, so this tells a drawn character from a filled rectangle.
    EXPECT_LT(green, 375 * 667 / 4 / 4);
}

TEST_F(SdlBackendTest, ALongLineWithEllipsisStopsAtItsRectangle) {
    // A name far too long for its box, left-aligned: cut, it ends inside the box; uncut, it runs on.
    for (bool cut : {true, false}) {
        auto* label = engine.Canvas()->AddChild<Label>(cut ? "Cut" : "Uncut");
        // The box starts at the left edge of the screen, so its 150 pixels are x 0..149 and
        // anything lit from 150 on has run over.
        label->SetAnchors({0, 0.5f}, {0, 0.5f});
        label->SetPivot({0, 0.5f});
        label->SetAnchoredPosition({0, 0});
        label->SetSizeDelta({300, 80});  // 150 x 40 pixels
        label->SetFontSize(40);
        label->SetColor(Color::White());
        label->SetAlign(TextAlign::Left);
        // With wrapping on, the long text could break into lines and stay within the width even
        // uncut.
        label->SetWordWrap(false);
        label->SetEllipsis(cut);
        label->SetText("Nguyen Thanh Longname 加油");
        engine.Frame(1.0 / 60);
        int inside = 0, beyond = 0;
        for (int y = 667 / 2 - 20; y < 667 / 2 + 20; ++y)
            for (int x = 0; x < 375; ++x)
                if (Pixel(x, y).r > 128) ++(x < 150 ? inside : beyond);
        // Guards the check that follows: a label that drew nothing at all would also have no
        // pixels beyond its box.
        EXPECT_GT(inside, 100) << cut;
        if (cut) EXPECT_EQ(beyond, 0);
        else EXPECT_GT(beyond, 100);
        label->Destroy();
        // Draws once more without the label, so the next round starts with the old text gone.
        engine.Frame(1.0 / 60);
    }
}

TEST_F(SdlBackendTest, BoardTextZoomsWithTheCamera) {
    // A world label 1 unit tall: its glyphs' height follows the camera's pixels per unit.
    auto* label = engine.World()->AddChild<Label>("Char");
    label->SetSizeDelta({3, 3});
    label->SetFontSize(100);
    label->SetColor(Color::White());
    label->SetText("帥");
    // Draws a frame, then finds the first and last pixel rows holding a bright pixel. One bright
    // pixel settles a row, hence the break. If nothing was drawn both stay at -1 and the height is
    // 0, which the check on small below catches.
    auto glyphHeight = [&] {
        engine.Frame(1.0 / 60);
        int top = -1, bottom = -1;
        for (int y = 0; y < 667; ++y)
            for (int x = 0; x < 375; ++x)
                if (Pixel(x, y).r > 128) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        return bottom - top;
    };
    engine.MainCamera().SetOrthographicSize(10);  // 33.35 px a unit
    const int small = glyphHeight();
    engine.MainCamera().SetOrthographicSize(5);   // 66.7 px a unit
    const int large = glyphHeight();
    EXPECT_GT(small, 15);
    // Halving the camera's size doubles the pixels a unit. The margin allows for glyph heights
    // being whole pixels.
    EXPECT_NEAR(static_cast<double>(large) / small, 2.0, 0.25);
}

// The label's own colour is white, whose channels are equal, and so are the greys at its edges.
// Pixels whose channels differ by more than 60 must therefore come from the picture.
TEST_F(SdlBackendTest, InlineEmojiAreDrawnInColour) {
    auto* label = engine.Canvas()->AddChild<Label>("L");
    label->StretchToParent();
    label->SetFontSize(160);
    label->SetColor(Color::White());
    label->SetText("<sprite=\"EmojiOne\" index=0>");
    engine.Frame(1.0 / 60);
    int coloured = 0;
    for (int y = 0; y < 667; y += 2)
        for (int x = 0; x < 375; x += 2) {
            const Rgb p = Pixel(x, y);
            if (std::abs(p.r - p.b) > 60 || std::abs(p.g - p.b) > 60) ++coloured;
        }
    EXPECT_GT(coloured, 100);
}

// The same point is clicked before and after a panel is laid over it, so the piece's unchanged
// count is due to the panel alone.
TEST_F(SdlBackendTest, AClickTapsTheTopControlAndBlocksTheBoardBelow) {
    int clicks = 0, pieceTaps = 0;
    auto* piece = engine.World()->AddChild("Piece");
    piece->SetSizeDelta({1, 1});
    piece->SetTapHandler([&] { ++pieceTaps; });
    auto* button = engine.Canvas()->AddChild<Button>("Button");
    button->SetAnchors({0, 0}, {0, 0});
    button->SetPivot({0, 0});
    button->SetSizeDelta({200, 200});
    button->SetOnClick([&] { ++clicks; });
    engine.Frame(1.0 / 60);

    Click({100, 100});
    EXPECT_EQ(clicks, 1);
    Click({375, 667});  // the screen's centre: the piece at world (0, 0)
    EXPECT_EQ(pieceTaps, 1);
    auto* panel = engine.Canvas()->AddChild<Image>("Panel");
    panel->StretchToParent();
    // The click lands on the panel, which has no handler but still keeps it from the piece.
    Click({375, 667});
    EXPECT_EQ(pieceTaps, 1);
}

TEST_F(SdlBackendTest, AMouseDragReachesTheEngineAsADragNotAClick) {
    auto* list = engine.Canvas()->AddChild<ScrollView>("List");
    list->SetSizeDelta({400, 400});  // y 467..867 on the canvas
    list->Content()->SetSizeDelta({0, 2000});
    auto* row = list->Content()->AddChild<Button>("Row");
    // The row fills the whole content, so the pointer is over it before, during and after the
    // drag. Only the drag itself can then explain the missing click.
    row->SetAnchors({0, 0}, {1, 1});
    int clicks = 0;
    row->SetOnClick([&] { ++clicks; });
    // Window pixels: half a pixel a canvas unit, y down; the list's centre is at (187, 333).
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL keeps motion and button positions in different members of the event, so each kind
        // has to fill its own.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, 187, 333);
    push(SDL_MOUSEMOTION, 187, 313);
    push(SDL_MOUSEMOTION, 187, 283);  // 50 px up: 100 units
    push(SDL_MOUSEBUTTONUP, 187, 283);
    // All four events are delivered in this one call, in the order they were pushed.
    ASSERT_TRUE(backend.PumpEvents(engine));
    // 333 - 283 = 50 pixels up the window, and at half a pixel a unit that is 100 canvas units.
    EXPECT_FLOAT_EQ(list->Content()->AnchoredPosition().y, 100);
    EXPECT_EQ(clicks, 0);
    // A plain click afterwards still works, so the drag has left nothing behind that holds clicks
    // back.
    Click({375, 667});
    EXPECT_EQ(clicks, 1);
}

TEST_F(SdlBackendTest, EscapeIsTheBackKeyAndTypingReachesTheFocusedField) {
    Key(SDLK_ESCAPE, SDL_KEYDOWN);
    // The back key counts on release, so the press alone would not do, and the Frame below is what
    // makes it readable.
    Key(SDLK_ESCAPE, SDL_KEYUP);
    ASSERT_TRUE(backend.PumpEvents(engine));
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(engine.BackKeyUp());

    auto* field = engine.Canvas()->AddChild<InputField>("Field");
    field->Focus();
    SDL_Event e{};
    // SDL delivers typed text as its own event in UTF-8, apart from the key events, which is how
    // characters with no key of their own arrive.
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "象棋", sizeof e.text.text);
    SDL_PushEvent(&e);
    // Backspace must remove the whole second character, three bytes in UTF-8, and leave the first
    // intact for the Return that follows.
    Key(SDLK_BACKSPACE, SDL_KEYDOWN);
    std::string submitted;
    // Setting the handler after some events were pushed is fine, since none reach the field before
    // PumpEvents.
    field->SetOnSubmit([&](const std::string& s) { submitted = s; });
    Key(SDLK_RETURN, SDL_KEYDOWN);
    ASSERT_TRUE(backend.PumpEvents(engine));
    EXPECT_EQ(submitted, "象");
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(SdlBackendTest, KeysAndTheRightButtonReachTheEngineAndAHeldFDoesNotRepeat) {
    // Keypad Enter is expected to arrive as the same key as the main one.
    const std::pair<SDL_Keycode, ::Key> keys[] = {
        {SDLK_LEFT, ::Key::Left}, {SDLK_RIGHT, ::Key::Right}, {SDLK_HOME, ::Key::Home}, {SDLK_END, ::Key::End},
        {SDLK_f, ::Key::F},       {SDLK_F11, ::Key::F11},     {SDLK_KP_ENTER, ::Key::Enter}};
    for (const auto& [sym, key] : keys) {
        Key(sym, SDL_KEYDOWN);
        ASSERT_TRUE(backend.PumpEvents(engine));
        // One frame for each key, as a key reads as down for a single frame only.
        engine.Frame(1.0 / 60);
        EXPECT_TRUE(engine.KeyDown(key)) << SDL_GetKeyName(sym);
    }
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend.PumpEvents(engine));
    engine.Frame(1.0 / 60);
    // The right button is reported as a key press, not as a touch, so it is read through KeyDown
    // like the others.
    EXPECT_TRUE(engine.KeyDown(::Key::SecondaryClick));

    // Held down: the arrow steps again, F flips once.
    for (SDL_Keycode sym : {SDLK_RIGHT, SDLK_f}) {
        SDL_Event held{};
        held.type = SDL_KEYDOWN;
        held.key.keysym.sym = sym;
        // SDL marks the presses it generates while a key is held with this flag. It is the one
        // difference from the presses pushed earlier, so it alone must make the backend drop F and
        // still pass on the arrow.
        held.key.repeat = 1;
        SDL_PushEvent(&held);
    }
    ASSERT_TRUE(backend.PumpEvents(engine));
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(engine.KeyDown(::Key::Right));
    EXPECT_FALSE(engine.KeyDown(::Key::F));
}

// Stands outside the fixture because it needs its own options when opening, and so it sets the
// video driver itself.
TEST(SdlWindow, APlacementGivenIsWhereTheWindowOpensAndWhatItReports) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine engine;
    SdlBackend backend;
    SdlOptions o;
    // Position, then size, then maximized. The checks below look at the size and the maximized
    // flag and leave the position alone.
    o.placement = WindowPlacement{20, 30, 520, 410, false};
    ASSERT_TRUE(backend.Open(engine, o));
    EXPECT_EQ(backend.OutputWidth(), 520);
    EXPECT_EQ(backend.OutputHeight(), 410);
    const WindowPlacement p = backend.Placement();
    EXPECT_EQ(p.width, 520);
    EXPECT_EQ(p.height, 410);
    EXPECT_FALSE(p.maximized);
    EXPECT_FALSE(backend.IsFullscreen());
    // Full screen and back; the placement kept is the plain window's.
    backend.ToggleFullscreen();
    EXPECT_TRUE(backend.IsFullscreen());
    // Lets the backend handle whatever events the switch caused before the placement is read,
    // since those must not overwrite the plain window's 520.
    ASSERT_TRUE(backend.PumpEvents(engine));
    EXPECT_EQ(backend.Placement().width, 520);
    backend.ToggleFullscreen();
    EXPECT_FALSE(backend.IsFullscreen());
}

// A resize has to reach the backend's output size, the canvas scale and the camera together. If
// one lagged behind, drawing and hit testing would disagree.
TEST_F(SdlBackendTest, TheCanvasFollowsAResizedWindow) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // The pushed event itself carries zero for width and height, so the sizes expected below are
    // those of the window.
    SDL_SetWindowSize(backend.Window(), 600, 1334);  // narrower than the reference shape
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend.PumpEvents(engine));
    EXPECT_EQ(backend.OutputWidth(), 600);
    EXPECT_EQ(backend.OutputHeight(), 1334);
    // The smaller of 600 / 750 = 0.8 and 1334 / 1334 = 1, so the width decides and the canvas
    // becomes 1334 / 0.8 = 1667.5 units high.
    EXPECT_FLOAT_EQ(engine.CanvasScale(), 0.8f);
    EXPECT_FLOAT_EQ(engine.CanvasSize().y, 1334 / 0.8f);  // the canvas grows in height
    EXPECT_EQ(engine.ScreenWidth(), backend.OutputWidth());
    EXPECT_EQ(engine.ScreenHeight(), backend.OutputHeight());
    EXPECT_NEAR(engine.MainCamera().Aspect(), static_cast<float>(backend.OutputWidth()) / backend.OutputHeight(), 1e-4);
    EXPECT_NEAR(engine.CanvasScale(),
                std::min(backend.OutputWidth() / 750.0f, backend.OutputHeight() / 1334.0f), 1e-4);
}

// A spinner: a ring sprite, radial fill, of several sizes and windows, turned about its centre.
TEST_F(SdlBackendTest, RadialRingFillsAtEverySizeAndTurnsWithTheNode) {
    // The two windows have scales of 0.5 and just under 0.6, so the rings come out at many
    // different pixel sizes.
    for (auto [w, h] : {std::pair{375, 667}, std::pair{450, 800}}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        SDL_SetWindowSize(backend.Window(), w, h);
        SDL_PushEvent(&e);
        ASSERT_TRUE(backend.PumpEvents(engine));
        const int cx = w / 2, cy = h / 2;
        for (float size : {60.0f, 72.0f, 80.0f, 90.0f, 96.0f, 120.0f, 200.0f}) {
            auto* ring = engine.Canvas()->AddChild<Image>("Ring");
            ring->SetSprite("shape/ring");
            ring->SetSizeDelta({size, size});
            ring->SetColor(Color::FromRgb(0xFFFFFF));
            // 0.875 of a turn is 315 degrees, which leaves a gap of 45 degrees just before twelve
            // o'clock.
            ring->SetFillAmount(0.875f);
            engine.Frame(1.0 / 60);
            // The ring's band, 10% in from its edge.
            const int r = static_cast<int>(size * 0.5f * engine.CanvasScale() * 0.9f);
            EXPECT_GT(Pixel(cx + r, cy).r, 64) << w << " " << size;   // three o'clock: filled
            EXPECT_GT(Pixel(cx, cy + r).r, 64) << w << " " << size;   // six o'clock: filled
            // 3 pixels to the left keeps clear of the soft edge at twelve. On the smallest ring,
            // where r is 13, that is about 13 degrees, well within the gap.
            EXPECT_EQ(Pixel(cx - 3, cy - r).r, 0) << w << " " << size;  // just left of twelve: the gap
            EXPECT_EQ(Pixel(cx, cy).r, 0) << w << " " << size;         // the hole

            // Turned a quarter anticlockwise, the gap stands just below nine o'clock.
            ring->SetLocalRotation(90);
            engine.Frame(1.0 / 60);
            EXPECT_EQ(Pixel(cx - r, cy + 3).r, 0) << w << " " << size;
            // The quarter turn brings here what stood at three o'clock, which was filled.
            EXPECT_GT(Pixel(cx, cy - r).r, 64) << w << " " << size;  // twelve o'clock is now filled
            ring->Destroy();
            // Clears the ring from the screen before the next size is drawn in the same place.
            engine.Frame(1.0 / 60);
        }
    }
}

}  // namespace

namespace {

// A rounded card with an outline, drawn at the window's pixels: the corner is cut, the edge
// carries the outline, the inside the fill; a pressed or disabled button changes its fill.
TEST_F(SdlBackendTest, RoundedRectsCutTheirCornersAndCarryTheirOutline) {
    auto* card = engine.Canvas()->AddChild<Button>("Card");
    card->SetAnchors({0, 0}, {0, 0});
    card->SetPivot({0, 0});
    card->SetAnchoredPosition({100, 100});  // 50 px from the bottom left, 200 x 100 px
    card->SetSizeDelta({400, 200});
    card->SetColor(Color::FromRgb(0x0000FF));
    card->SetCornerRadius(60);  // 30 px
    card->SetOutline(8, Color::FromRgb(0xFF0000));  // 4 px
    card->SetStateColors(Color::FromRgb(0x00FF00), Color::FromRgb(0x404040));
    engine.Frame(1.0 / 60);
    // The card's rectangle in window pixels: 100 units up is 50 pixels from the bottom, and its
    // height of 100 more puts the top at 667 - 150 = 517.
    const int left = 50, top = 667 - 150, right = 250, bottom = 667 - 50;
    // Allows 2 steps of 255 for rounding when colours are blended.
    auto near = [](int v, int want) { return std::abs(v - want) <= 2; };
    // The corner's arc is centred 30 pixels in each way. This point is 28 from it on both axes,
    // about 39.6 in a straight line, so it lies outside the radius of 30.
    const Rgb corner = Pixel(left + 2, top + 2);
    EXPECT_TRUE(near(corner.r, 0) && near(corner.b, 0)) << "the corner is cut";
    // One pixel inside the edge, within the outline's 4.
    const Rgb edge = Pixel((left + right) / 2, top + 1);
    EXPECT_TRUE(near(edge.r, 255) && near(edge.b, 0)) << "outline on the top edge";
    const Rgb side = Pixel(left + 1, (top + bottom) / 2);
    EXPECT_TRUE(near(side.r, 255) && near(side.b, 0)) << "outline on the left edge";
    const Rgb inside = Pixel((left + right) / 2, (top + bottom) / 2);
    EXPECT_TRUE(near(inside.b, 255) && near(inside.r, 0)) << "fill inside";
    // The arc is soft: a pixel on it is part outline, part background.
    int partial = 0;
    // Walks the diagonal from the corner. It meets the arc about 8.8 pixels in, 30 less 30 divided
    // by the square root of 2, so 30 steps are ample.
    for (int d = 0; d < 30; ++d) {
        const Rgb p = Pixel(left + d, top + d);
        if (p.r > 20 && p.r < 235) ++partial;
    }
    EXPECT_GE(partial, 1);

    // TouchDown takes screen points, with y up, so the card's centre is converted by scale alone,
    // without the flip that Pixel needs.
    engine.TouchDown(0, engine.CanvasToScreen(card->LayoutRect().Center()));
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel((left + right) / 2, (top + bottom) / 2).g, 255) << "pressed";
    // Lifted before the button is disabled, so the next frame shows the disabled colour with no
    // press still held.
    engine.TouchUp(0, false);
    card->SetInteractable(false);
    engine.Frame(1.0 / 60);
    const Rgb disabled = Pixel((left + right) / 2, (top + bottom) / 2);
    EXPECT_EQ(disabled.r, 0x40);
    EXPECT_EQ(disabled.b, 0x40);
}

}  // namespace
