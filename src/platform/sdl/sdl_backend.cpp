/*
 * Shows an engine's nodes in an SDL window and hands the window's input back to the engine. Open
 * has to succeed first, because the rest works with the window, renderer and font path it sets up.
 * PumpEvents turns SDL events into engine calls, Render draws the world nodes and then the
 * interface nodes over them, and Pace or WaitForFrame spaces the frames and measures the time
 * between them. Drawing goes through texture caches stamped with mFrame, from which EvictUnused
 * drops what has not been drawn lately. Engine coordinates have y upwards and SDL's have y
 * downwards, so mOutH, the output height in pixels, takes part in each conversion.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/engine/log.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/widgets.h"

namespace {

constexpr int kTtcSimplifiedChinese = 2;  // face index of "Noto Sans CJK SC" in the collection
// Counted in drawn frames, not in time. The sweep runs on each 60th frame, so an entry goes 181 to
// 240 frames after its last use: one last drawn in frame 60 survives the sweep at 240 and goes at
// 300.
constexpr uint64_t kEvictAfterFrames = 180;

// Rounds to the nearest step, so 0.5 gives 127.5 + 0.5 = 128. The clamp comes first because a
// float outside the range of uint8_t must not be cast.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Besides ideographs the ranges take in kana, CJK punctuation, Hangul syllables and full-width
// forms. DrawLabel lets a line end after any of these, since such text is written without spaces.
bool IsCjk(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes count as one character.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
    // The caller must make sure that i is below s.size().
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 0xE4 starts three bytes. A stray continuation byte (0x80 to
    // 0xBF) falls through to 1.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the string is taken byte by byte, so neither the reads
    // below nor i go past the end.
    if (i + len > s.size()) len = 1;
    // The mask strips the length bits: for three bytes 0x7F >> 3 is 0x0F. The bytes E4 B8 AD give
    // 4, then 0x138, then 0x4E2D.
    uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    // len is at least 1, so loops that call this until the end of the string do finish.
    i += len;
    return cp;
}

// A colour for the n-th inline emoji placeholder, spread around the hue circle.
Color HueColor(int n) {
    // Steps of the golden ratio put neighbouring numbers far apart: n = 0 gives h = 0 (red), n = 1
    // gives h = 3.7 (blue with some green). The whole part of h picks one of six sectors, and x is
    // the channel that rises or falls within it.
    const float h = std::fmod(n * 0.618034f, 1.0f) * 6.0f;
    const float x = 1 - std::fabs(std::fmod(h, 2.0f) - 1);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = 1; g = x; break;
        case 1: r = x; g = 1; break;
        case 2: g = 1; b = x; break;
        case 3: g = x; b = 1; break;
        case 4: r = x; b = 1; break;
        default: r = 1; b = x; break;
    }
    // Lifts each channel into 0.3 to 1, so the discs come out pale and none has a channel at zero.
    return {0.3f + 0.7f * r, 0.3f + 0.7f * g, 0.3f + 0.7f * b, 1};
}

// Wakes a resting loop from any thread: an SDL event for drivers that sleep in SDL, a condition
// for the ones that cannot (offscreen), which then sleep here.
struct Alarm {
    // Guards rung. eventType is read without it in RingAlarm; Open sets it before installing that
    // handler.
    std::mutex mutex;
    std::condition_variable cv;
    // Stays set until WaitForFrame clears it, so a ring that comes before the wait begins still
    // ends that wait.
    bool rung = false;
    // 0 means that SDL gave no event number; RingAlarm then rings the condition alone.
    uint32_t eventType = 0;
};
// One for the whole process, as RingAlarm takes no argument by which it could find a backend.
Alarm gAlarm;

// Rings both ways whatever the driver, so it needn't know which of the two WaitForFrame is
// sleeping in.
void RingAlarm() {
    {
        // The lock ends with this block, before the notify, so the woken thread doesn't run
        // straight into a mutex that is still held.
        std::lock_guard<std::mutex> lock(gAlarm.mutex);
        gAlarm.rung = true;
    }
    gAlarm.cv.notify_one();
    if (gAlarm.eventType != 0) {
        // The event carries nothing: its arrival ends SDL_WaitEventTimeout, and PumpEvents then
        // lets it fall into its default case.
        SDL_Event e{};
        e.type = gAlarm.eventType;
        SDL_PushEvent(&e);
    }
}

// The keys the engine knows; the others type text or do nothing.
std::optional<Key> KeyOf(SDL_Keycode sym) {
    // Escape is missing here because PumpEvents takes it out first, as the back key.
    switch (sym) {
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        // SDL's keycode is the same with and without Shift. With text input on, the same stroke
        // also arrives as SDL_TEXTINPUT.
        case SDLK_f: return Key::F;
        case SDLK_F11: return Key::F11;
        default: return std::nullopt;
    }
}

}  // namespace

// One laid-out piece of a label: a text run of one style or an inline sprite.
struct SdlBackend::TextPiece {
    // UTF-8; empty for a sprite and for a newline.
    std::string text;
    bool bold = false;
    Color color;
    // -1 marks text; from 0 on it is the index given to EmojiTexture.
    int spriteIndex = -1;
    bool space = false;     // a break opportunity that vanishes at a line's end
    // Such a piece has no width and goes into no line: it just makes DrawLabel open the next one.
    bool newline = false;
    bool breakAfter = false;
    // In output pixels, measured with the font of the piece's own weight; a sprite gets the line
    // height.
    int width = 0;
};

// Acquires nothing: that is left to Open, which can report failure through its result.
SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    // Unhooked before anything is torn down, because RingAlarm pushes events into SDL and SDL's
    // video part may be shut down below.
    Engine::SetWakeHandler(nullptr);
    // Textures belong to the renderer and are freed along with it, so they have to be destroyed
    // while it still exists.
    for (auto* cache : {&mTextCache, &mSpriteCache, &mShapeCache})
        for (auto& [k, t] : *cache)
            if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : mPictureCache)
        if (t.texture) SDL_DestroyTexture(t.texture);
    if (mWhite) SDL_DestroyTexture(mWhite);
    // Fonts must be closed before TTF_Quit. A null entry stands for a size that could not be
    // opened.
    for (auto& [k, f] : mFonts)
        if (f) TTF_CloseFont(f);
    if (mEmojiFont) TTF_CloseFont(mEmojiFont);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    if (mWindow) SDL_DestroyWindow(mWindow);
    // The two flags record how far Open got, so a backend whose Open failed halfway undoes just
    // the steps that were done.
    if (mTtfReady) TTF_Quit();
    if (mSdlReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Tries the usual places first, which costs no process, and asks fontconfig only when they hold
// nothing. An empty result means no font, and Font then returns null.
std::string SdlBackend::FindFont() {
    static const char* kPaths[] = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    };
    // The overloads that take an error code report trouble through it instead of throwing.
    std::error_code ec;
    for (const char* p : kPaths)
        if (std::filesystem::exists(p, ec)) return p;
    // A fixed query, no outside text in it.
    std::string found;
    if (FILE* f = ::popen("fc-match -f '%{file}' 'Noto Sans CJK SC' 2>/dev/null", "r")) {
        // The pieces are joined, so a path longer than the buffer still arrives whole. The format
        // in the query adds no newline, so the output can be used as a path unchanged.
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) found += buf;
        ::pclose(f);
    }
    // When the command is missing or fails there is no output, and that doesn't pass this test
    // either.
    return std::filesystem::exists(found, ec) ? found : std::string();
}

namespace {

// A device node of a graphics driver (DRM, NVIDIA's own, or WSL's) that OpenGL could draw with.
bool HasGraphicsDevice() {
    std::error_code ec;
    for (const char* node : {"/dev/nvidiactl", "/dev/dxg"})
        if (std::filesystem::exists(node, ec)) return true;
    // With an error code a missing /dev/dri yields the end iterator, so the loop simply doesn't
    // run.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests for a prefix: renderD128 and card0 match, a directory such
        // as by-path does not.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

}  // namespace

// Stops with false at the first step it can't do without. What was made until then stays in the
// members for the destructor to release. A missing font gives just a warning: everything but text
// can still be drawn.
bool SdlBackend::Open(Engine& engine, const SdlOptions& options) {
    // An SDL_VIDEODRIVER set by the user wins. The hint has to be given before SDL_InitSubSystem,
    // which is where the driver is chosen.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        EngineLog::Info("no display: drawing offscreen");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        EngineLog::Error(std::string("SDL: ") + SDL_GetError());
        return false;
    }
    mSdlReady = true;
    if (TTF_Init() != 0) {
        EngineLog::Error(std::string("SDL_ttf: ") + TTF_GetError());
        return false;
    }
    mTtfReady = true;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
    // With high DPI allowed, the output can have more pixels than the window has units. That is
    // why the output size is asked for separately and PumpEvents scales mouse positions.
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // A placement without a positive size is ignored, and the window opens centred at the size
    // from the options.
    if (const auto& p = options.placement; p && p->width > 0 && p->height > 0) {
        width = p->width;
        height = p->height;
        if (p->maximized) flags |= SDL_WINDOW_MAXIMIZED;
        // A display that is gone (a second monitor unplugged) would hide the window.
        const SDL_Rect wanted{p->x, p->y, width, height};
        // The old position is used only if at least 100 by 100 of the window would show on one
        // display. On a display 1920 wide, a window at x = 1800 shows 120 and stays, while one at
        // x = 1850 shows 70 and is centred. Its size and maximized state are kept in both cases.
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect bounds, common;
            if (SDL_GetDisplayUsableBounds(d, &bounds) == 0 && SDL_IntersectRect(&wanted, &bounds, &common) &&
                common.w >= 100 && common.h >= 100) {
                x = p->x;
                y = p->y;
                break;
            }
        }
    }
    mWindow = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    if (!mWindow) {
        EngineLog::Error(std::string("SDL window: ") + SDL_GetError());
        return false;
    }
    // Needed for a window that opens maximized: RememberPlacement leaves such a window out, so
    // these values remain as the size to go back to.
    mPlacement = {x, y, width, height, false};
    RememberPlacement();
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool headlessDriver = driver == "offscreen" || driver == "dummy";
    // Decides how WaitForFrame sleeps: in SDL's event wait or on the alarm's condition.
    mDriverWaits = !headlessDriver;
    // Registered once per process and reused by a later backend. SDL answers with all bits set
    // when no numbers are left, and eventType then stays 0.
    if (gAlarm.eventType == 0) {
        const uint32_t type = SDL_RegisterEvents(1);
        if (type != static_cast<uint32_t>(-1)) gAlarm.eventType = type;
    }
    Engine::SetWakeHandler(RingAlarm);
    // Without a graphics device OpenGL can only be drawn by the processor, which brings a shader
    // compiler and a thread per core (some 90 MB and 30 threads) for what SDL's own drawing does
    // with a fraction: then the window is drawn by SDL alone, its frame shown without OpenGL.
    const bool gpu = HasGraphicsDevice() || std::getenv("SDL_RENDER_DRIVER");
    // The hint has to be in place before the renderer is created below.
    if (!gpu) {
        EngineLog::Info("no graphics device: SDL's software renderer");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // A failure here is not final: mRenderer stays null and the next line tries the software
    // renderer. Headless drivers go straight to that one.
    if (!headlessDriver && gpu) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
    if (!mRenderer) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer) {
        EngineLog::Error(std::string("SDL renderer: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    // SDL reads this hint when a texture is created, so it must come before the first Upload.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // One white pixel, stretched and tinted, makes any plain rectangle. DrawNode also compares
    // with mWhite to tell that a node has neither picture nor sprite.
    Picture white;
    white.width = white.height = 1;
    white.rgba = {255, 255, 255, 255};
    mWhite = Upload(white);
    mFontPath = FindFont();
    if (mFontPath.empty()) EngineLog::Warning("no CJK font found: labels are not drawn");
    mCapture = options.capture;
    SDL_GetRendererOutputSize(mRenderer, &mOutW, &mOutH);
    engine.SetScreenSize(mOutW, mOutH);
    engine.SetRenderer(this);
    // SDL may start with text input on; PumpEvents switches it on while a field has the focus.
    SDL_StopTextInput();
    // Taken last, so the first measured frame doesn't include the time spent opening.
    mLastTicks = SDL_GetPerformanceCounter();
    return true;
}

// Tells the engine the new size at once, without waiting for the window event to come through
// PumpEvents. Sizes of zero or less are ignored.
void SdlBackend::Resize(Engine& engine, int width, int height) {
    if (!mWindow || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(mWindow, width, height);
    SDL_GetRendererOutputSize(mRenderer, &mOutW, &mOutH);
    engine.SetScreenSize(mOutW, mOutH);
    RememberPlacement();
}

// --- input --------------------------------------------------------------------------------

bool SdlBackend::PumpEvents(Engine& engine) {
    // A quit request is remembered and returned at the end, so the events queued behind it are
    // still handled.
    bool open = true;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(mWindow, &winW, &winH);
    // Window coordinates (y down) to output pixels (y up).
    auto toScreen = [&](int x, int y) {
        // With a window of 800 by 600 and an output of 1600 by 1200, the point (100, 50) becomes
        // (200, 1100). The sizes are captured by reference, so events after a resize in the same
        // queue use the new ones.
        const float sx = static_cast<float>(mOutW) / std::max(winW, 1), sy = static_cast<float>(mOutH) / std::max(winH, 1);
        return Vec2{x * sx, mOutH - y * sy};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                engine.MarkDirty();  // shown, exposed, resized: draw again
                if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    RememberPlacement();
                // Both the output and the window size are read again, since toScreen needs their
                // ratio.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    SDL_GetRendererOutputSize(mRenderer, &mOutW, &mOutH);
                    SDL_GetWindowSize(mWindow, &winW, &winH);
                    engine.SetScreenSize(mOutW, mOutH);
                }
                break;
            // The mouse is pointer 0; the engine tells taps from drags and scrolls lists.
            case SDL_MOUSEBUTTONDOWN:
                // A left press becomes a touch with a position, a right press a key without one.
                if (e.button.button == SDL_BUTTON_LEFT) engine.TouchDown(0, toScreen(e.button.x, e.button.y));
                else if (e.button.button == SDL_BUTTON_RIGHT) engine.PressKey(Key::SecondaryClick);
                break;
            case SDL_MOUSEMOTION: engine.TouchMove(0, toScreen(e.motion.x, e.motion.y)); break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    // The pointer is moved to the release point first, because TouchUp carries no
                    // position of its own.
                    engine.TouchMove(0, toScreen(e.button.x, e.button.y));
                    engine.TouchUp(0);
                }
                break;
            case SDL_MOUSEWHEEL: {
                // The event's own x and y are wheel steps, so the pointer's position is asked for
                // separately.
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                engine.Scroll(toScreen(mx, my), static_cast<float>(e.wheel.y));
                break;
            }
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    // A held Escape counts as one press until SDL_KEYUP reports its release.
                    if (!e.key.repeat) engine.PressBackKey();
                } else if (std::optional<Key> key = KeyOf(e.key.keysym.sym)) {
                    // A held arrow steps again; a held F or F11 does not flip back and forth.
                    const bool repeats = *key != Key::F && *key != Key::F11;
                    // The second argument is true while either Shift key is down.
                    if (!e.key.repeat || repeats) engine.PressKey(*key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
                }
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE) engine.ReleaseBackKey();
                break;
            case SDL_TEXTINPUT:
                // The text is UTF-8 and may hold several characters. Without a focused field it is
                // dropped.
                if (InputField* f = engine.FocusedField()) f->TypeText(e.text.text);
                break;
            default: break;
        }
    }
    // Checked after the queue is empty, because a click or key handled above can move the focus.
    // SDL is called only when the wanted state differs from the present one.
    const bool wantText = engine.FocusedField() != nullptr;
    if (wantText != static_cast<bool>(SDL_IsTextInputActive())) {
        if (wantText) SDL_StartTextInput(); else SDL_StopTextInput();
    }
    return open;
}

// Uses the desktop's own resolution rather than switching the display's mode. The new output size
// reaches the engine through the window events in PumpEvents.
void SdlBackend::ToggleFullscreen() {
    if (!mWindow) return;
    if (SDL_SetWindowFullscreen(mWindow, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        EngineLog::Warning(std::string("SDL full screen: ") + SDL_GetError());
}

bool SdlBackend::IsFullscreen() const {
    // SDL's desktop flag includes the bit of SDL_WINDOW_FULLSCREEN, so this is true for both kinds
    // of full screen.
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Keeps the last ordinary position and size. In the states skipped below the window reports other
// geometry, which would overwrite the one to restore later.
void SdlBackend::RememberPlacement() {
    if (!mWindow) return;
    const uint32_t flags = SDL_GetWindowFlags(mWindow);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    SDL_GetWindowPosition(mWindow, &mPlacement.x, &mPlacement.y);
    SDL_GetWindowSize(mWindow, &mPlacement.width, &mPlacement.height);
}

// Position and size are the remembered ordinary ones, while the maximized state is read fresh.
// Given back to Open, they make a maximized window that still knows its normal size.
WindowPlacement SdlBackend::Placement() const {
    WindowPlacement p = mPlacement;
    p.maximized = mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MAXIMIZED) != 0;
    return p;
}

// Sleeps out the rest of a frame and returns the seconds since the previous one, measured after
// the sleep so that oversleeping counts. At 60 frames per second with 5 ms used, 11.67 ms are left
// and SDL_Delay gets 11.
double SdlBackend::Pace(int framesPerSecond) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double target = 1.0 / std::max(framesPerSecond, 1);
    double elapsed = (SDL_GetPerformanceCounter() - mLastTicks) / freq;
    if (elapsed < target) SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
    const uint64_t now = SDL_GetPerformanceCounter();
    elapsed = (now - mLastTicks) / freq;
    mLastTicks = now;
    // After a long stall the caller sees at most a quarter of a second. mLastTicks has already
    // moved on in full, so the excess is dropped and not made up later.
    return std::min(elapsed, 0.25);
}

// Sleeps until the engine's next frame is due or something wakes it, then returns the length of
// the frame to run. Input or RingAlarm can end the sleep early.
double SdlBackend::WaitForFrame(Engine& engine) {
    const double rest = engine.SecondsUntilNextFrame();
    // The engine wants a frame right away, so the ordinary pacing applies.
    if (rest <= 0) return Pace(engine.TargetFrameRate());
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double target = 1.0 / std::max(engine.TargetFrameRate(), 1);
    // A rest shorter than one frame is stretched to a frame, and the time already used is taken
    // off: a rest of 0.5 s with 0.02 s gone leaves 480 ms.
    const double left = std::max(rest, target) - (SDL_GetPerformanceCounter() - mLastTicks) / freq;
    if (left > 0) {
        // Rounded up, with at least 1 ms, so the loop doesn't wake just short of the due time and
        // go round again.
        const int ms = std::max(1, static_cast<int>(std::ceil(left * 1000.0)));
        if (mDriverWaits) {
            // With a null event SDL leaves what arrived in the queue, where PumpEvents will find
            // it.
            SDL_WaitEventTimeout(nullptr, ms);
        } else {
            std::unique_lock<std::mutex> lock(gAlarm.mutex);
            // The condition is tested before sleeping, so an earlier ring returns at once, and a
            // wake-up without a ring goes back to sleep.
            gAlarm.cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return gAlarm.rung; });
        }
    }
    {
        // Cleared after the SDL wait too, since RingAlarm sets it in both cases. A ring that comes
        // after this point holds for the next wait.
        std::lock_guard<std::mutex> lock(gAlarm.mutex);
        gAlarm.rung = false;
    }
    const uint64_t now = SDL_GetPerformanceCounter();
    const double elapsed = (now - mLastTicks) / freq;
    mLastTicks = now;
    // The frame after a rest is an ordinary frame; the rest itself passed with nothing to do.
    if (elapsed > target) {
        // At 60 frames per second a rest of 2 s is split into 1.983 s of idle time and a frame of
        // 0.017 s. Together they make up the whole time that passed.
        engine.PassIdleTime(elapsed - target);
        return target;
    }
    return elapsed;
}

// --- resources ----------------------------------------------------------------------------

SDL_Texture* SdlBackend::Upload(const Picture& picture) {
    // Null is an ordinary result here: the caches store it and DrawQuad skips it. The caller owns
    // the texture that is returned.
    if (!picture.Valid()) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width,
                                       picture.height);
    if (!t) return nullptr;
    // The rows are tightly packed, four bytes per pixel, with red first in memory as
    // SDL_PIXELFORMAT_RGBA32 means on any byte order.
    SDL_UpdateTexture(t, nullptr, picture.rgba.data(), picture.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Opens each size and weight once and keeps it until the destructor; EvictUnused does not touch
// fonts. Returns null without a font path or when opening fails.
TTF_Font* SdlBackend::Font(int pixelSize, bool bold) {
    if (mFontPath.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 400);
    auto key = std::make_pair(pixelSize, bold);
    auto it = mFonts.find(key);
    if (it != mFonts.end()) return it->second;
    const bool ttc = mFontPath.size() > 4 && mFontPath.compare(mFontPath.size() - 4, 4, ".ttc") == 0;
    std::string path = mFontPath;
    // Stays true unless a bold file lies beside the regular one, as NotoSansCJK-Bold.ttc beside
    // NotoSansCJK-Regular.ttc. Otherwise SDL_ttf thickens the regular face.
    bool synthetic = bold;
    if (bold) {
        std::string boldPath = path;
        if (auto p = boldPath.find("Regular"); p != std::string::npos) {
            boldPath.replace(p, 7, "Bold");
            std::error_code ec;
            if (std::filesystem::exists(boldPath, ec)) { path = boldPath; synthetic = false; }
        }
    }
    // A collection holds several faces and needs the index; a single font file has its face at 0.
    TTF_Font* f = TTF_OpenFontIndex(path.c_str(), pixelSize, ttc ? kTtcSimplifiedChinese : 0);
    if (f && synthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    // A null is stored as well, so a font that can't be opened isn't tried again for each label in
    // each frame.
    mFonts[key] = f;
    return f;
}

// Rendered in white and tinted by DrawQuad, so one texture serves a text in any colour. The key
// starts with size and weight, as in "18b|Hello", and so can't meet the "emoji|" keys in the same
// cache.
SdlBackend::CachedTexture* SdlBackend::TextTexture(const std::string& text, int pixelSize, bool bold) {
    return CachedGlyphs(std::to_string(pixelSize) + (bold ? "b|" : "r|") + text, [&]() -> SDL_Surface* {
        TTF_Font* f = Font(pixelSize, bold);
        return f ? TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
    });
}

// A rendered text or glyph, made once per key and kept while it is drawn.
template <class MakeSurface>
SdlBackend::CachedTexture* SdlBackend::CachedGlyphs(const std::string& key, MakeSurface make) {
    auto it = mTextCache.find(key);
    if (it == mTextCache.end()) {
        // If rendering fails, an entry without a texture is stored, and the attempt isn't repeated
        // while the text is still asked for.
        CachedTexture c;
        if (SDL_Surface* s = make()) {
            c.texture = SDL_CreateTextureFromSurface(mRenderer, s);
            c.width = s->w;
            c.height = s->h;
            SDL_FreeSurface(s);
        }
        it = mTextCache.emplace(key, c).first;
    }
    // Entries without a texture are stamped too, which keeps them from being evicted and tried
    // again.
    it->second.lastUsed = mFrame;
    return it->second.texture ? &it->second : nullptr;
}

// Inline emoji of the "EmojiOne" sheet: index N shows the N-th face of Unicode's emoticons
// block, drawn from Noto Color Emoji (a placeholder disc when that font is missing).
SdlBackend::CachedTexture* SdlBackend::EmojiTexture(int index) {
    // The font is looked for once, at the first emoji; after a failure later calls go straight to
    // the null below.
    if (!mEmojiTried) {
        mEmojiTried = true;
        for (const char* p : {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                              "/usr/share/fonts/noto/NotoColorEmoji.ttf"}) {
            std::error_code ec;
            // Opened at one fixed size whatever the label's, since DrawLabel scales the glyph to
            // its line.
            if (std::filesystem::exists(p, ec) && (mEmojiFont = TTF_OpenFont(p, 109))) break;
        }
    }
    if (!mEmojiFont) return nullptr;
    return CachedGlyphs("emoji|" + std::to_string(index), [&] {
        // Indexes wrap within the 80 characters from U+1F600: 3 and 83 both give U+1F603.
        const uint32_t cp = 0x1F600 + static_cast<uint32_t>(index % 80);
        return TTF_RenderGlyph32_Blended(mEmojiFont, cp, SDL_Color{255, 255, 255, 255});
    });
}

SdlBackend::CachedTexture* SdlBackend::SpriteTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = mSpriteCache.find(name);
    if (it == mSpriteCache.end()) {
        CachedTexture c;
        // An unknown name is remembered without a texture. Render empties this cache when the
        // library's version changes, so a sprite added later is looked up afresh.
        if (auto pic = SpriteLibrary::Find(name)) {
            c.texture = Upload(*pic);
            c.width = pic->width;
            c.height = pic->height;
        }
        it = mSpriteCache.emplace(name, c).first;
    }
    it->second.lastUsed = mFrame;
    return it->second.texture ? &it->second : nullptr;
}

SdlBackend::CachedTexture* SdlBackend::PictureTexture(const RawImage* image) {
    const auto& pic = image->GetPicture();
    // Returning before the stamp lets an older texture of this image age and be evicted.
    if (!pic || !pic->Valid()) return nullptr;
    auto& c = mPictureCache[image];
    // The entry belongs to the image, not to the picture, so the version tells when the texture
    // must be made anew.
    if (!c.texture || c.version != image->PictureVersion()) {
        if (c.texture) SDL_DestroyTexture(c.texture);
        c.texture = Upload(*pic);
        c.width = pic->width;
        c.height = pic->height;
        c.version = image->PictureVersion();
    }
    c.lastUsed = mFrame;
    return c.texture ? &c : nullptr;
}

void SdlBackend::EvictUnused() {
    auto evict = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            // The sum stands on the left because mFrame - 180 would wrap around in the first
            // frames, the numbers being unsigned.
            if (it->second.lastUsed + kEvictAfterFrames < mFrame) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    evict(mTextCache);
    evict(mSpriteCache);
    evict(mShapeCache);
    evict(mPictureCache);
}

// --- drawing ------------------------------------------------------------------------------

Rect SdlBackend::ScreenRectOf(Engine& engine, Node* node) const {
    // Gives output pixels with y still upwards. Interface nodes are scaled from canvas units: at
    // scale 1.5, {10, 20, 100, 40} becomes {15, 30, 150, 60}. World nodes have two opposite
    // corners sent through the camera.
    const Rect r = node->LayoutRect();
    if (node->IsInterface()) {
        const float k = engine.CanvasScale();
        return {r.x * k, r.y * k, r.width * k, r.height * k};
    }
    const Vec2 a = engine.MainCamera().WorldToScreen({r.x, r.y});
    const Vec2 b = engine.MainCamera().WorldToScreen({r.XMax(), r.YMax()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Limits drawing to the part that all enclosing scroll views leave visible.
void SdlBackend::SetClipFor(Engine& engine, Node* node) {
    bool clipped = false;
    Rect clip;
    // Begins at the parent, so a scroll view isn't clipped by its own rectangle.
    for (Node* a = node->Parent(); a; a = a->Parent()) {
        if (!dynamic_cast<ScrollView*>(a)) continue;
        const Rect r = ScreenRectOf(engine, a);
        if (!clipped) {
            clip = r;
            clipped = true;
        } else {
            const float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
            const float x1 = std::min(clip.XMax(), r.XMax()), y1 = std::min(clip.YMax(), r.YMax());
            // Views that don't overlap would give a negative size, which becomes zero here.
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    }
    if (!clipped) {
        // The clip is a state of the renderer, so a node outside any scroll view has to lift the
        // one left by the node before it.
        SDL_RenderSetClipRect(mRenderer, nullptr);
        return;
    }
    // The top edge in SDL's coordinates is mOutH minus the upper edge. Fractions are rounded down
    // for the position and up for the size.
    SDL_Rect c{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(mOutH - clip.YMax())),
               static_cast<int>(std::ceil(clip.width)), static_cast<int>(std::ceil(clip.height))};
    SDL_RenderSetClipRect(mRenderer, &c);
}

// Draws a texture into r, given in output pixels with y upwards. rotation is in degrees,
// anticlockwise; SDL turns clockwise, hence the minus signs. Without fill the whole texture is
// drawn.
void SdlBackend::DrawQuad(SDL_Texture* tex, Rect r, Color color, float rotation, const Image* fill) {
    if (!tex || color.a <= 0 || r.width == 0 || r.height == 0) return;
    // The tint stays with the texture, and textures are shared by many draws, so it is set anew
    // each time.
    SDL_SetTextureColorMod(tex, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(tex, Byte(color.a));
    int tw = 1, th = 1;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_FRect dst{r.x, mOutH - r.YMax(), r.width, r.height};
    const float amount = fill ? fill->FillAmount() : 1.0f;
    if (amount >= 1.0f) {
        SDL_RenderCopyExF(mRenderer, tex, nullptr, &dst, -rotation, nullptr, SDL_FLIP_NONE);
        return;
    }
    if (amount <= 0) return;
    switch (fill->GetFillMethod()) {
        case FillMethod::Horizontal: {
            // Source and target are cut by the same share, so the picture is uncovered and not
            // squeezed: a quarter of a texture 200 wide shows its first 50 columns. At least one
            // column is taken.
            SDL_Rect src{0, 0, std::max(1, static_cast<int>(tw * amount)), th};
            dst.w *= amount;
            SDL_RenderCopyExF(mRenderer, tex, &src, &dst, -rotation, nullptr, SDL_FLIP_NONE);
            break;
        }
        case FillMethod::Vertical: {
            const int h = std::max(1, static_cast<int>(th * amount));
            // Fills from the bottom, while texture rows count from the top. With 100 rows and an
            // amount of 0.3, the source starts at row 70 and the target moves down by 70% of its
            // height.
            SDL_Rect src{0, th - h, tw, h};
            dst.y += dst.h * (1 - amount);
            dst.h *= amount;
            SDL_RenderCopyExF(mRenderer, tex, &src, &dst, -rotation, nullptr, SDL_FLIP_NONE);
            break;
        }
        case FillMethod::Radial360: {
            // A fan clockwise from twelve o'clock, its outer points on the rectangle's edge.
            const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
            const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
            // The node's turn (anticlockwise on screen, whose y grows downwards).
            const float turn = -rotation * 3.14159265f / 180.0f;
            const float cosT = std::cos(turn), sinT = std::sin(turn);
            auto vertex = [&](float x, float y) {
                // The position is turned about the centre, but the texture coordinate comes from
                // the unturned point, so the picture turns with the shape.
                SDL_Vertex v;
                const float dx = x - cx, dy = y - cy;
                v.position = {cx + dx * cosT - dy * sinT, cy + dx * sinT + dy * cosT};
                v.color = c;
                // SDL refuses the whole fan if rounding puts a coordinate just outside 0..1.
                v.tex_coord = {std::clamp((x - dst.x) / dst.w, 0.0f, 1.0f), std::clamp((y - dst.y) / dst.h, 0.0f, 1.0f)};
                return v;
            };
            // A full circle gets 72 triangles of 5 degrees each, half a circle 36, and a sliver at
            // least 2.
            const int steps = std::max(2, static_cast<int>(72 * amount));
            std::vector<SDL_Vertex> verts;
            verts.reserve(static_cast<size_t>(steps) * 3);
            auto edge = [&](float t) {
                const float a = t * 2 * 3.14159265f;
                const float dx = std::sin(a), dy = -std::cos(a);
                // sx and sy are the distances along the ray to the vertical and the horizontal
                // sides; the shorter is where it leaves the rectangle. In a square of 100, t = 0
                // gives 50 straight up and t = 0.125 gives 70.7, the upper right corner. A ray
                // parallel to a side gets a huge distance instead of a division by zero.
                const float sx = std::fabs(dx) > 1e-6f ? (dst.w / 2) / std::fabs(dx) : 1e9f;
                const float sy = std::fabs(dy) > 1e-6f ? (dst.h / 2) / std::fabs(dy) : 1e9f;
                const float s = std::min(sx, sy);
                return vertex(cx + dx * s, cy + dy * s);
            };
            for (int i = 0; i < steps; ++i) {
                // Each triangle lists its own three points, as no index list is passed to
                // SDL_RenderGeometry.
                verts.push_back(vertex(cx, cy));
                verts.push_back(edge(amount * i / steps));
                verts.push_back(edge(amount * (i + 1) / steps));
            }
            // The vertices already carry the tint, so the texture's own, set at the top, is put
            // back to neutral.
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_RenderGeometry(mRenderer, tex, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
            break;
        }
    }
}

// Makes or finds a white mask of a filled rounded rectangle or, with ring, of its outline alone.
// Colour isn't part of the key, because the caller tints the mask.
SdlBackend::CachedTexture* SdlBackend::ShapeMask(int w, int h, float radius, float outline, bool ring) {
    // Sizes in quarter pixels are plenty to tell shapes apart.
    const std::string key = std::to_string(w) + "x" + std::to_string(h) + "r" + std::to_string(std::lround(radius * 4)) +
                            "o" + std::to_string(std::lround(outline * 4)) + (ring ? "ring" : "fill");
    auto it = mShapeCache.find(key);
    if (it == mShapeCache.end()) {
        // Coverage of each pixel by the shape (its signed distance, a pixel of soft edge), as the
        // alpha of white: the draw tints it.
        auto distance = [&](float px, float py, float inset) {
            // Negative inside, zero on the edge, positive outside. For a square of 20 with radius
            // 4, the centre gives -6 - 4 = -10 and the middle of a side 4 - 4 = 0. inset shrinks
            // the shape and its radius together, which yields the inner edge of an outline.
            const float hw = w / 2.0f - inset, hh = h / 2.0f - inset, r = std::max(radius - inset, 0.0f);
            const float qx = std::fabs(px - w / 2.0f) - (hw - r), qy = std::fabs(py - h / 2.0f) - (hh - r);
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
        };
        Picture mask;
        mask.width = w;
        mask.height = h;
        mask.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // A pixel whose centre lies on the edge is covered by half; from half a pixel
                // inside it is full, from half a pixel outside it is empty.
                float cover = std::clamp(0.5f - distance(px, py, 0), 0.0f, 1.0f);
                // The ring is the whole shape less the same shape shrunk by the outline's width.
                if (ring) cover = std::max(0.0f, cover - std::clamp(0.5f - distance(px, py, outline), 0.0f, 1.0f));
                // Only alpha is written; the colour bytes stay at the 255 they were filled with.
                mask.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = Byte(cover);
            }
        CachedTexture t;
        t.texture = Upload(mask);
        t.width = w;
        t.height = h;
        it = mShapeCache.emplace(key, t).first;
    }
    it->second.lastUsed = mFrame;
    return it->second.texture ? &it->second : nullptr;
}

void SdlBackend::DrawRoundedRect(Rect r, Color color, float radius, float outlineWidth, Color outline, float rotation) {
    // Whole pixels: straight edges stay crisp and the masks are made at the size they are shown.
    const int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.XMax()));
    const int y0 = static_cast<int>(std::lround(mOutH - r.YMax())), y1 = static_cast<int>(std::lround(mOutH - r.y));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    const float half = std::min(w, h) / 2.0f;
    // A radius of half the shorter side is the most that fits, so a larger one gives a pill or a
    // circle.
    const float rad = std::clamp(radius, 0.0f, half), ow = std::clamp(outlineWidth, 0.0f, half);
    // Corners of k pixels hold every curve; the rows and columns between them are all alike.
    const int k = static_cast<int>(std::ceil(std::max(rad, ow))) + 1;
    // The nine pieces are drawn upright, so a turned rectangle gets a mask of its full size. So
    // does one too small to have a stretched part.
    const bool sliced = rotation == 0 && w > 2 * k + 1 && h > 2 * k + 1;
    auto layer = [&](bool ring, Color c) {
        if (c.a <= 0) return;
        CachedTexture* mask = sliced ? ShapeMask(2 * k + 1, 2 * k + 1, rad, ow, ring) : ShapeMask(w, h, rad, ow, ring);
        if (!mask) return;
        SDL_SetTextureColorMod(mask->texture, Byte(c.r), Byte(c.g), Byte(c.b));
        SDL_SetTextureAlphaMod(mask->texture, Byte(c.a));
        if (!sliced) {
            const SDL_FRect dst{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w), static_cast<float>(h)};
            SDL_RenderCopyExF(mRenderer, mask->texture, nullptr, &dst, -rotation, nullptr, SDL_FLIP_NONE);
            return;
        }
        // Nine pieces: the corners as they are, the one-pixel middle row and column stretched.
        const int srcPos[3] = {0, k, k + 1}, srcLen[3] = {k, 1, k};
        // With k = 7 and a width of 100, the columns are 7, 86 and 7 pixels wide, and the mask's
        // single middle column fills the 86.
        const int dstX[3] = {x0, x0 + k, x1 - k}, dstW[3] = {k, w - 2 * k, k};
        const int dstY[3] = {y0, y0 + k, y1 - k}, dstH[3] = {k, h - 2 * k, k};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                if (ring && row == 1 && col == 1) continue;  // the ring's middle is empty
                const SDL_Rect src{srcPos[col], srcPos[row], srcLen[col], srcLen[row]};
                const SDL_Rect dst{dstX[col], dstY[row], dstW[col], dstH[row]};
                SDL_RenderCopy(mRenderer, mask->texture, &src, &dst);
            }
    };
    // The fill goes first so that the outline lies on top of it.
    layer(false, color);
    // Below one pixel the outline's alpha falls with its width, so it fades out rather than
    // vanishing at once.
    if (ow > 0) layer(true, ow < 1 ? outline.WithAlpha(outline.a * ow) : outline);
}

// Cuts the text into measured pieces, gathers them into lines, shortens lines that are too long if
// an ellipsis is wanted, then aligns and draws. r is in output pixels with y upwards. DrawNode
// uses it for labels and for the text of input fields.
void SdlBackend::DrawLabel(Engine& engine, Node* node, const std::string& text, int fontSize, Color color, bool bold,
                           int align, bool wrap, Rect r, float scale) {
    (void)engine;
    const auto* label = dynamic_cast<const Label*>(node);
    // An input field's text comes here with a node that is no Label, and so gets no ellipsis.
    const bool ellipsis = !wrap && label && label->Ellipsis();
    if (text.empty() || color.a <= 0) return;
    const int px = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 4, 400);
    TTF_Font* regular = Font(px, false);
    if (!regular) return;
    const int lineHeight = TTF_FontLineSkip(regular);

    // Split the runs into pieces that may end a line: words, spaces, CJK characters, breaks.
    std::vector<TextPiece> pieces;
    for (const TextRun& run : ParseRichText(text)) {
        // A run's own colour replaces the label's but is multiplied by the label's alpha, so
        // fading a label fades its coloured words too.
        Color c = run.color ? run.color->WithAlpha(run.color->a * color.a) : color;
        const bool b = bold || run.bold;
        if (run.IsSprite()) {
            TextPiece p;
            p.spriteIndex = run.spriteIndex;
            p.color = c;
            // A sprite takes a square cell as high as the line.
            p.width = lineHeight;
            p.breakAfter = true;
            pieces.push_back(p);
            continue;
        }
        size_t i = 0;
        while (i < run.text.size()) {
            const size_t start = i;
            const uint32_t cp = NextCodepoint(run.text, i);
            TextPiece p;
            p.bold = b;
            p.color = c;
            if (cp == '\n') {
                p.newline = true;
            } else if (cp == ' ' || cp == '\t') {
                p.space = true;
                p.breakAfter = true;
                // A tab is drawn as one space.
                p.text = " ";
            } else if (IsCjk(cp)) {
                // Each CJK character is a piece of its own, so a line can end between any two of
                // them.
                p.text = run.text.substr(start, i - start);
                p.breakAfter = true;
            } else {
                while (i < run.text.size()) {
                    // Looks ahead with j, so the character that ends the word stays unread for the
                    // next round. "Hi 中文" gives the pieces "Hi", " ", "中" and "文".
                    size_t j = i;
                    const uint32_t next = NextCodepoint(run.text, j);
                    if (next == ' ' || next == '\t' || next == '\n' || IsCjk(next)) break;
                    i = j;
                }
                p.text = run.text.substr(start, i - start);
            }
            if (!p.newline) {
                int w = 0, h = 0;
                if (TTF_Font* f = Font(px, b)) TTF_SizeUTF8(f, p.text.c_str(), &w, &h);
                p.width = w;
            }
            pieces.push_back(std::move(p));
        }
    }

    // Greedy lines.
    std::vector<std::vector<TextPiece>> lines(1);
    // Runs parallel to lines: both grow together, and both start with one empty line.
    std::vector<int> widths(1, 0);
    for (auto& p : pieces) {
        if (p.newline) {
            // Two newlines in a row leave an empty line, which still takes up its height.
            lines.emplace_back();
            widths.push_back(0);
            continue;
        }
        // In a width of 100, after "aaa" (60) and a space (10), "bbb" (50) would reach 120 and
        // starts the next line. A word wider than the whole rectangle stays on a line of its own
        // and sticks out, since an empty line is not broken again.
        if (wrap && widths.back() > 0 && widths.back() + p.width > r.width && !p.space) {
            // Spaces left at the end would shift centred and right-aligned lines.
            while (!lines.back().empty() && lines.back().back().space) {
                widths.back() -= lines.back().back().width;
                lines.back().pop_back();
            }
            lines.emplace_back();
            widths.push_back(0);
        }
        // Later lines drop their leading spaces; the first keeps its indent.
        if (p.space && lines.back().empty() && lines.size() > 1) continue;
        widths.back() += p.width;
        lines.back().push_back(p);
    }

    if (ellipsis) {
        auto measure = [&](const std::string& t, bool b) {
            int w = 0, h = 0;
            if (TTF_Font* f = Font(px, b)) TTF_SizeUTF8(f, t.c_str(), &w, &h);
            return w;
        };
        for (size_t li = 0; li < lines.size(); ++li) {
            if (widths[li] <= r.width) continue;
            auto& line = lines[li];
            TextPiece dots;
            dots.text = "\u2026";
            dots.bold = line.empty() ? bold : line.back().bold;
            dots.color = line.empty() ? color : line.back().color;
            dots.width = measure(dots.text, dots.bold);
            // Can be negative in a very narrow rectangle; then no piece with a width fits and the
            // dots stand alone.
            const int room = static_cast<int>(r.width) - dots.width;
            // The pieces that fit whole, then as much of the next as fits, a character at a time.
            int used = 0;
            size_t keep = 0;
            while (keep < line.size() && used + line[keep].width <= room) used += line[keep++].width;
            // Copied before the resize below removes it from the line. With 90 pixels of room and
            // pieces of 60, 10 and 50, the first two stay and up to 20 pixels of the third are
            // used.
            TextPiece part = keep < line.size() ? line[keep] : TextPiece{};
            line.resize(keep);
            // A sprite can't be cut, so it is left out whole.
            if (part.spriteIndex < 0 && !part.text.empty()) {
                std::string fit;
                for (size_t i = 0; i < part.text.size();) {
                    size_t j = i;
                    NextCodepoint(part.text, j);
                    // The beginning is measured as a whole each time, because the widths of single
                    // characters needn't add up to that of the text.
                    if (used + measure(part.text.substr(0, j), part.bold) > room) break;
                    fit = part.text.substr(0, i = j);
                }
                if (!fit.empty()) {
                    part.text = fit;
                    part.width = measure(fit, part.bold);
                    used += part.width;
                    line.push_back(std::move(part));
                }
            }
            // The dots follow the last visible character, not a space.
            while (!line.empty() && line.back().space) {
                used -= line.back().width;
                line.pop_back();
            }
            line.push_back(std::move(dots));
            // Alignment below works with the shortened width.
            widths[li] = used + line.back().width;
        }
    }

    // The nine values run row by row: 5 is row 1, column 2, the middle right.
    const int column = align % 3, row = align / 3;  // TextAlign order: top row first
    const float blockH = static_cast<float>(lineHeight * lines.size());
    // The upper edge of the block, with y upwards. For r.y = 0, a height of 100 and a block of 40,
    // it is 100, 70 or 40.
    float top = row == 0 ? r.YMax() : row == 1 ? r.y + (r.height + blockH) / 2 : r.y + blockH;
    for (size_t li = 0; li < lines.size(); ++li) {
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - widths[li]) / 2 : r.XMax() - widths[li];
        const float y = top - lineHeight * static_cast<float>(li + 1);
        // Neighbouring pieces of one style are drawn as one texture.
        size_t k = 0;
        const auto& line = lines[li];
        while (k < line.size()) {
            if (line[k].spriteIndex >= 0) {
                if (CachedTexture* emoji = EmojiTexture(line[k].spriteIndex)) {
                    const float s = static_cast<float>(lineHeight);
                    // Scaled to the line height with its proportions kept, then centred in the
                    // cell. It is tinted white so that it shows its own colours, with just the
                    // text's alpha applied.
                    const float w = s * emoji->width / std::max(emoji->height, 1);
                    DrawQuad(emoji->texture, {x + (line[k].width - w) / 2, y, w, s},
                             Color::White().WithAlpha(line[k].color.a), 0, nullptr);
                } else if (CachedTexture* disc = SpriteTexture("shape/circle")) {
                    const float s = lineHeight * 0.8f;
                    DrawQuad(disc->texture, {x + (line[k].width - s) / 2, y + (lineHeight - s) / 2, s, s},
                             HueColor(line[k].spriteIndex).WithAlpha(line[k].color.a), 0, nullptr);
                }
                x += line[k].width;
                ++k;
                continue;
            }
            std::string merged;
            int w = 0;
            size_t m = k;
            // Compared with the first piece of the group, which matches itself, so m moves on by
            // at least one. "Hello world" in one style becomes one texture instead of three.
            while (m < line.size() && line[m].spriteIndex < 0 && line[m].bold == line[k].bold &&
                   line[m].color == line[k].color) {
                merged += line[m].text;
                w += line[m].width;
                ++m;
            }
            // The texture's upper edge is put at the line's upper edge, whatever its height.
            if (CachedTexture* t = TextTexture(merged, px, line[k].bold))
                DrawQuad(t->texture, {x, y + lineHeight - t->height, static_cast<float>(t->width), static_cast<float>(t->height)},
                         line[k].color, 0, nullptr);
            x += w;
            k = m;
        }
    }
}

// Draws one node in layers: a label is just its text, while an image gets its background first,
// then a toggle's mark or an input field's text on top. Nodes that are neither label nor image
// draw nothing.
void SdlBackend::DrawNode(Engine& engine, Node* node) {
    const Rect r = ScreenRectOf(engine, node);
    const float rotation = node->IsInterface() ? node->LocalRotation() : node->WorldRotation();
    const Vec2 scale = node->CumulativeScale();
    // World labels count their font size in hundredths of a world unit: at 50 pixels per unit,
    // size 36 comes out at 18 pixels. fabs keeps a mirrored node's text size positive.
    const float textScale = (node->IsInterface() ? engine.CanvasScale() : engine.MainCamera().PixelsPerUnit() / 100) *
                            std::fabs(scale.y);
    // What lies on a button that is not interactable is greyed out with it.
    float dim = 1;
    // Starts at the parent, since a button's own state is handled further down, and stops at the
    // first match, so nested disabled buttons dim once.
    for (Node* a = node->Parent(); a; a = a->Parent())
        if (auto* b = dynamic_cast<Button*>(a); b && !b->Interactable()) {
            dim = 0.5f;
            break;
        }
    if (auto* label = dynamic_cast<Label*>(node)) {
        SetClipFor(engine, node);
        const Color c = label->GetColor();
        DrawLabel(engine, node, label->Text(), label->FontSize(), c.WithAlpha(c.a * dim), label->Bold(),
                  static_cast<int>(label->Align()), label->WordWrap(), r, textScale);
        return;
    }
    auto* image = dynamic_cast<Image*>(node);
    if (!image) return;
    SetClipFor(engine, node);
    SDL_Texture* tex = mWhite;
    // A raw image without a picture shows its sprite (a built-in avatar).
    auto* raw = dynamic_cast<RawImage*>(node);
    // The picture comes first, then the sprite, and if neither has a texture the white pixel
    // stays.
    if (CachedTexture* t = raw ? PictureTexture(raw) : nullptr) tex = t->texture;
    else if (CachedTexture* s = SpriteTexture(image->Sprite())) tex = s->texture;
    Color color = image->GetColor();
    float outlineDim = dim;
    if (auto* button = dynamic_cast<Button*>(node)) {
        color = button->DisplayColor();
        // DisplayColor covers the button's face; its outline has a colour of its own and is dimmed
        // separately.
        if (!button->Interactable()) outlineDim *= 0.5f;
    }
    color = color.WithAlpha(color.a * dim);
    // Corner radius and outline in screen pixels.
    const float unit = (node->IsInterface() ? engine.CanvasScale() : engine.MainCamera().PixelsPerUnit()) *
                       std::fabs(scale.y);
    float outlineWidth = image->OutlineWidth();
    Color outline = image->OutlineColor();
    if (auto* field = dynamic_cast<InputField*>(node); field && field->IsFocused() && field->FocusOutlineColor().a > 0) {
        outline = field->FocusOutlineColor();
        // Focus can widen the outline but not make it thinner.
        outlineWidth = std::max(outlineWidth, field->FocusOutlineWidth());
    }
    // Masks are made for plain, completely filled shapes; a sprite, a picture or a partial fill
    // goes through DrawQuad.
    if ((image->CornerRadius() > 0 || outlineWidth > 0) && image->FillAmount() >= 1 && tex == mWhite)
        DrawRoundedRect(r, color, image->CornerRadius() * unit, outlineWidth * unit,
                        outline.WithAlpha(outline.a * outlineDim), rotation);
    else
        DrawQuad(tex, r, color, rotation, image);

    if (auto* toggle = dynamic_cast<Toggle*>(node); toggle && toggle->IsOn()) {
        // The mark is a centred square half as wide as the shorter side. A rounded box gets a
        // rounded mark with half its radius, a square one the disc.
        const float s = std::min(r.width, r.height) * 0.5f;
        const Rect check{r.x + (r.width - s) / 2, r.y + (r.height - s) / 2, s, s};
        const Color c = toggle->CheckColor().WithAlpha(toggle->CheckColor().a * dim);
        if (image->CornerRadius() > 0)
            DrawRoundedRect(check, c, image->CornerRadius() * unit * 0.5f, 0, Color::Clear(), 0);
        else if (CachedTexture* disc = SpriteTexture("shape/circle"))
            DrawQuad(disc->texture, check, c, 0, nullptr);
    }
    if (auto* field = dynamic_cast<InputField*>(node)) {
        const float pad = 10 * engine.CanvasScale();
        const Rect inner{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
        std::string shown = field->Text();
        Color c = field->TextColor();
        if (field->Password()) {
            size_t n = 0;
            // Counts characters, not bytes, so an accented letter of two bytes shows as one
            // bullet.
            for (size_t i = 0; i < shown.size();) { NextCodepoint(shown, i); ++n; }
            shown.clear();
            for (size_t i = 0; i < n; ++i) shown += "\xE2\x80\xA2";
        }
        // Comes after the masking, so that a password field's placeholder stays readable.
        if (shown.empty() && !field->IsFocused()) {
            shown = field->Placeholder();
            c = c.WithAlpha(c.a * 0.5f);
        }
        // The caret is a character added at the end of the text. A focused empty field thus shows
        // just the caret, as the placeholder was skipped above.
        if (field->IsFocused() && engine.CaretVisible()) shown += "|";
        DrawLabel(engine, node, shown, field->FontSize(), c, false, static_cast<int>(TextAlign::Left), false, inner,
                  textScale);
    }
}

void SdlBackend::Render(Engine& engine) {
    if (!mRenderer) return;
    // Raised before any drawing, because the caches stamp what they hand out with this number.
    ++mFrame;
    // SDL is called only when the engine's wish has changed since the last frame.
    if (mScreenSaverOff != static_cast<int>(engine.NeverSleep())) {
        mScreenSaverOff = engine.NeverSleep();
        if (engine.NeverSleep()) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
    }
    // Remembered misses go along with the old pictures. This happens before the nodes are drawn,
    // while no texture of this cache is in use for the frame.
    if (SpriteLibrary::Version() != mSpriteVersion) {
        for (auto& [k, t] : mSpriteCache)
            if (t.texture) SDL_DestroyTexture(t.texture);
        mSpriteCache.clear();
        mSpriteVersion = SpriteLibrary::Version();
    }
    SDL_RenderSetClipRect(mRenderer, nullptr);
    SDL_SetRenderDrawColor(mRenderer, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_RenderClear(mRenderer);
    for (Node* n : engine.WorldDrawOrder()) DrawNode(engine, n);
    for (Node* n : engine.InterfaceDrawOrder()) DrawNode(engine, n);
    SDL_RenderSetClipRect(mRenderer, nullptr);
    // Read back before presenting, since the contents of the back buffer can't be relied on
    // afterwards.
    if (mCapture) {
        mLastFrame.assign(static_cast<size_t>(mOutW) * mOutH * 4, 0);
        if (SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, mLastFrame.data(), mOutW * 4) == 0) {
            mLastFrameW = mOutW;
            mLastFrameH = mOutH;
        } else {
            // A size of zero makes LastFramePixel and SaveScreenshot refuse, so a failed read
            // isn't taken for a black frame.
            mLastFrameW = mLastFrameH = 0;
        }
    }
    SDL_RenderPresent(mRenderer);
    if (mFrame % 60 == 0) EvictUnused();
}

// y counts from the top row, as SDL read the pixels, and not upwards as in the engine. Outside the
// captured frame it returns false and leaves rgba untouched.
bool SdlBackend::LastFramePixel(int x, int y, uint8_t rgba[4]) const {
    if (x < 0 || y < 0 || x >= mLastFrameW || y >= mLastFrameH) return false;
    const size_t at = (static_cast<size_t>(y) * mLastFrameW + x) * 4;
    for (int i = 0; i < 4; ++i) rgba[i] = mLastFrame[at + i];
    return true;
}

// Writes the last captured frame, so it needs the capture option and a Render before it.
bool SdlBackend::SaveScreenshot(const std::string& path) const {
    if (mLastFrameW <= 0 || mLastFrameH <= 0) {
        EngineLog::Error("screenshot: no frame was captured");
        return false;
    }
    // Opaque: the window has no transparency.
    std::vector<uint8_t> pixels = mLastFrame;
    // Alpha is each fourth byte, starting at 3. It is changed in a copy, so LastFramePixel still
    // reports what was read back.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    if (!stbi_write_png(path.c_str(), mLastFrameW, mLastFrameH, 4, pixels.data(), mLastFrameW * 4)) {
        EngineLog::Error("screenshot: could not write " + path);
        return false;
    }
    return true;
}
