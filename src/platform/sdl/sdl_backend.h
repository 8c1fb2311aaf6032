#pragma once
// The desktop window: SDL2 draws the engine's tree (world nodes through the camera, interface
// nodes through the canvas), turns mouse and keyboard into taps, the back key and typing, and
// paces frames. With SDL's offscreen driver it renders in software, for screenshots without a
// display.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/picture.h"

class Image;
class RawImage;

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

// Where a window stands on the desktop and how large it is when neither maximised nor full
// screen (what a run remembers for the next).
struct WindowPlacement {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

struct SdlOptions {
    int width = 450;   // portrait, the reference canvas's shape at 60 %
    int height = 800;
    // The placement of an earlier run: its position (kept only where a display shows it),
    // its size instead of width and height, maximised again if it was.
    std::optional<WindowPlacement> placement;
    std::string title = "Pavoro";
    // Keep every frame's pixels so that SaveScreenshot can write the last one.
    bool capture = false;
};

class SdlBackend : public IRenderer {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window and installs itself as the engine's renderer. Without a display (no
    // DISPLAY or WAYLAND_DISPLAY) the offscreen driver is chosen. False (logged) on failure.
    bool Open(Engine& engine, const SdlOptions& options);
    // Hands pending window events to the engine; false once the window was closed.
    bool PumpEvents(Engine& engine);
    void Render(Engine& engine) override;
    // Sleeps what is left of the frame at the engine's target frame rate; returns the real
    // seconds since the previous call (the next frame's dt).
    double Pace(int framesPerSecond);
    // Paces like Pace while something moves; otherwise sleeps until an event arrives, a frame is
    // requested or the engine's next timer is due, and hands the time rested to the engine as
    // idle time. Returns the next frame's dt.
    double WaitForFrame(Engine& engine);
    // Writes the last captured frame as a PNG.
    bool SaveScreenshot(const std::string& path) const;
    // A pixel of the last captured frame, (0, 0) at the top left; false outside it.
    bool LastFramePixel(int x, int y, uint8_t rgba[4]) const;
    // Full screen on the window's display, or back to the window it was.
    // The window made width x height pixels; the engine's screen follows at once.
    void Resize(Engine& engine, int width, int height);
    void ToggleFullscreen();
    bool IsFullscreen() const;
    // The window's last placement while it was neither maximised nor full screen, with whether
    // it is maximised now.
    WindowPlacement Placement() const;
    int OutputWidth() const { return mOutW; }
    SDL_Window* Window() const { return mWindow; }
    int OutputHeight() const { return mOutH; }

    // The CJK font used for every label (Noto Sans CJK), or empty when none was found.
    static std::string FindFont();
    Color background = Color::FromRgb(0x2B2B2B);

private:
    struct TextPiece;
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
        uint64_t version = 0;
    };

    TTF_Font* Font(int pixelSize, bool bold);
    CachedTexture* TextTexture(const std::string& text, int pixelSize, bool bold);
    CachedTexture* SpriteTexture(const std::string& name);
    CachedTexture* EmojiTexture(int index);
    template <class MakeSurface>
    CachedTexture* CachedGlyphs(const std::string& key, MakeSurface make);
    CachedTexture* PictureTexture(const RawImage* image);
    SDL_Texture* Upload(const Picture& picture);
    void DrawNode(Engine& engine, Node* node);
    void DrawQuad(SDL_Texture* tex, Rect screenRect, Color color, float rotation, const Image* fill);
    // A rounded rectangle (radius 0: square corners) with an optional inner outline, its edges
    // anti-aliased, from coverage masks made at the pixel size shown and cached.
    void DrawRoundedRect(Rect screenRect, Color color, float radius, float outlineWidth, Color outline,
                         float rotation);
    CachedTexture* ShapeMask(int width, int height, float radius, float outline, bool ring);
    void DrawLabel(Engine& engine, Node* node, const std::string& text, int fontSize, Color color, bool bold,
                   int align, bool wrap, Rect screenRect, float scale);
    void SetClipFor(Engine& engine, Node* node);
    // Notes the window's place and size while it is a plain window.
    void RememberPlacement();
    void EvictUnused();
    Rect ScreenRectOf(Engine& engine, Node* node) const;

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mWhite = nullptr;
    bool mSdlReady = false, mTtfReady = false, mCapture = false;
    bool mDriverWaits = false;  // the video driver can sleep until an event (not offscreen)
    int mScreenSaverOff = -1;  // last state handed to SDL
    int mOutW = 0, mOutH = 0;
    WindowPlacement mPlacement;
    std::string mFontPath;
    TTF_Font* mEmojiFont = nullptr;
    bool mEmojiTried = false;
    std::map<std::pair<int, bool>, TTF_Font*> mFonts;
    std::map<std::string, CachedTexture> mTextCache;
    std::map<std::string, CachedTexture> mSpriteCache;
    std::map<std::string, CachedTexture> mShapeCache;
    std::map<const void*, CachedTexture> mPictureCache;
    uint64_t mSpriteVersion = 0;
    uint64_t mFrame = 0;
    uint64_t mLastTicks = 0;
    std::vector<uint8_t> mLastFrame;
    int mLastFrameW = 0, mLastFrameH = 0;
};
