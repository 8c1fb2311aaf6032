#pragma once
// The engine: two roots (World, Canvas), one camera, time, the one scheduler, input.
//
// Frame(dt) runs, in order: pending starts; fixed steps of 0.02 s from an accumulator of scaled
// time (at most MaxFixedStepsPerFrame, the excess dropped); every node's OnFrame; the routine
// pass; deferred destruction; then the renderer, if one is set and something on screen changed.
// Nodes added while the tree is walked get their hooks from the next walk on; destruction during
// a walk waits for its end.
//
// A windowed loop rests between frames while nothing moves: every visible change (activity,
// tree order, rectangle, transform, colour, text, sprite, picture, camera, focus, a press)
// marks the engine dirty, and SecondsUntilNextFrame says when the next frame is due. A resting
// engine still gets a frame at least every MaxRestSeconds; work due at a time waits for it
// (WaitSeconds), so that the loop wakes exactly then.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/form_factor.h"
#include "platform/engine/node.h"
#include "platform/engine/routine.h"

class InputField;
class ScrollView;

// The reference canvas: the portrait layout every screen and dialog is made for.
constexpr float kCanvasWidth = 750;
constexpr float kCanvasHeight = 1334;

class Engine;

// The keys a screen may act on, and the mouse's secondary button. Typing goes to the focused
// field as text; these are what is left of the keyboard.
enum class Key : uint8_t { Left, Right, Up, Down, Home, End, Enter, Backspace, Tab, F, F11, SecondaryClick };

// Draws the engine's tree; the SDL backend is one.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void Render(Engine& engine) = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // The most recently created engine still alive (there is normally one).
    static Engine* Current();

    Node* World() { return mWorld.get(); }
    Node* Canvas() { return mCanvas.get(); }
    Camera& MainCamera() { return mCamera; }

    // Runs one frame of dt real seconds (negative counts as 0).
    void Frame(double dt);
    void SetRenderer(IRenderer* renderer) { mRenderer = renderer; }

    // --- time ---
    static constexpr double FixedDeltaTime = 0.02;
    double Time() const { return mTime; }                 // scaled seconds since start
    double UnscaledTime() const { return mUnscaledTime; } // real seconds since start
    double DeltaTime() const { return mDeltaTime; }       // scaled dt of the current frame
    double UnscaledDeltaTime() const { return mUnscaledDeltaTime; }
    uint64_t FrameCount() const { return mFrameCount; }
    double TimeScale() const { return mTimeScale; }
    void SetTimeScale(double s) { mTimeScale = s < 0 ? 0 : s; }
    int MaxFixedStepsPerFrame() const { return mMaxFixedSteps; }
    void SetMaxFixedStepsPerFrame(int n) { mMaxFixedSteps = n < 1 ? 1 : n; }
    // The pacing a windowed loop aims for (60 unless a screen sets it).
    int TargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int fps) { mTargetFrameRate = fps > 0 ? fps : 60; }
    // Keeps the screen from blanking or sleeping while set (a windowed backend honours it).
    bool NeverSleep() const { return mNeverSleep; }
    void SetNeverSleep(bool on) { mNeverSleep = on; }

    // --- redraws and rest ---
    // Something on screen changed since the last frame drawn.
    bool NeedsRedraw() const { return mDirty; }
    void MarkDirty() {
        mDirty = true;
        mChanged = true;
    }
    static constexpr double MaxRestSeconds = 0.25;
    // 0 while a frame is due now: something changed in the last frame or since (an animation
    // moves), a routine waits for the next frame or a condition, a frame was requested. Otherwise
    // the seconds to the next timed wait or caret blink, at most MaxRestSeconds.
    double SecondsUntilNextFrame() const;
    // Real time that passed while the loop rested: the clocks and timed waits move on; no hook
    // runs and no fixed step is owed for it (a resting screen would have done nothing then).
    void PassIdleTime(double seconds);
    // From a hook that keeps time by its frames (a blink, a stepping spinner): the next frame
    // follows at the frame rate, as if something had changed.
    void KeepAwake() { mChanged = true; }
    // Any thread: asks for one more frame soon (a socket event or a finished download waits for
    // the frame that delivers it) and wakes a resting loop through the wake handler.
    void RequestFrame();
    // Called by RequestFrame from any thread (the window backend pushes an event); nullptr: none.
    static void SetWakeHandler(void (*handler)());
    // A touch went down on the node and lies over it now (a button shows itself pressed).
    bool IsPressed(const Node* node) const;
    // The focused field's caret, which blinks in real time.
    bool CaretVisible() const;

    // --- screen and canvas ---
    // The window's size in pixels; the camera's screen, the canvas and the form factor follow it,
    // then, when the size changed, the resize event runs.
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return mScreenW; }
    int ScreenHeight() const { return mScreenH; }
    // The window's shape (FormFactorFor, kept from one size to the next).
    FormFactor Form() const { return mForm; }
    bool Landscape() const { return IsLandscape(mForm); }
    // The resize event: `fn` runs after every change of the window's size, in the order of
    // subscription, for as long as `owner` lives (nullptr: as long as the engine). Whatever
    // follows the window's shape subscribes here once instead of looking every frame.
    void OnResize(const Node* owner, std::function<void()> fn);
    // Screen pixels per canvas unit: the 750 x 1334 layout fits the screen, the canvas grows
    // along the longer axis.
    float CanvasScale() const { return mCanvasScale; }
    Vec2 CanvasSize() const { return {mScreenW / mCanvasScale, mScreenH / mCanvasScale}; }
    Vec2 CanvasToScreen(Vec2 p) const { return p * mCanvasScale; }
    Vec2 ScreenToCanvas(Vec2 p) const { return p * (1.0f / mCanvasScale); }

    // --- input ---
    // A tap on a node (what a click becomes; tests call it directly). Refused (false) when the
    // node is not active in the hierarchy or takes no taps, or is a world node while a touch
    // lies over an interface control.
    bool Tap(Node* node);
    // Touches (pointer id, screen point): what a window forwards of its pointers. A pointer
    // released with TouchUp over the node it went down on taps it; TouchUp(id, false) only lifts
    // it. A pointer that moves more than DragThreshold canvas units from where it went down
    // drags: over a list (the scroll view under the press, not one covered by a control) it
    // scrolls the list with the pointer and taps nothing when released; on a world node it
    // carries that node (CurrentDrag); on a control it still taps when released over the node it
    // went down on.
    static constexpr float DragThreshold = 12;
    void TouchDown(int pointerId, Vec2 screenPoint);
    void TouchMove(int pointerId, Vec2 screenPoint);
    void TouchUp(int pointerId, bool tap = true);
    // The mouse wheel at a screen point: `notches` towards the top of the list under it
    // (negative: towards its end), WheelStep canvas units a notch. False when no list is there.
    static constexpr float WheelStep = 60;
    bool Scroll(Vec2 screenPoint, float notches);
    // The list a press at this screen point would drag: the top-most scroll view there, unless
    // a control outside it covers the point.
    ScrollView* ScrollViewAt(Vec2 screenPoint) const;
    // Any active touch lies over an interface control (a node whose BlocksTouches is true).
    bool IsTouchOverInterface() const;
    // The top-most node at a screen point that takes taps: interface controls first (drawn
    // last first), then world nodes by sorting order, less `passOver` (a node dragged over
    // them). A control that blocks touches hides what lies under it.
    Node* HitTest(Vec2 screenPoint, const Node* passOver = nullptr) const;
    // A world node taken up by a drag (a piece carried to its target): a pointer that went down
    // on it and moved past DragThreshold taps it at once, and tapping the world node it is
    // released over (but not itself) drops it there. While carried it is the node and the
    // pointer's screen point here; nullopt while nothing is carried.
    struct WorldDrag {
        Node* node;
        Vec2 screenPoint;
    };
    std::optional<WorldDrag> CurrentDrag() const;
    // The back key: true during the frame that follows its release (after a press).
    void PressBackKey() { mBackDown = true; }
    void ReleaseBackKey();
    bool BackKeyUp() const { return mBackKeyUp; }
    // Called on the frame after the back key's release, after every OnFrame.
    void SetOnBackKey(std::function<void()> fn) { mOnBackKey = std::move(fn); }
    // A key (or the secondary click) from the window or a script. With a field focused, Enter
    // submits it, Backspace erases and Tab moves the focus, and no other key reaches a screen;
    // otherwise the key is pressed during the next frame (KeyDown).
    void PressKey(Key key, bool shift = false);
    // The key was pressed for the last frame run (from its start until the next frame starts).
    bool KeyDown(Key key) const;
    // Keyboard input goes to the focused field.
    InputField* FocusedField() const { return mFocused; }
    void SetFocusedField(InputField* field);
    // The Tab key: the focus moves to the next field that takes it (the previous one when
    // `backwards`) on the same screen (the focused field's top-level node), round the end.
    void FocusNextField(bool backwards = false);

    // --- for the renderer: world and interface nodes in drawing order (active only) ---
    std::vector<Node*> WorldDrawOrder() const;
    std::vector<Node*> InterfaceDrawOrder() const;

private:
    friend class Node;
    friend struct RoutineSlot;
    friend bool routine_detail::SuspendFrame(std::coroutine_handle<>);
    friend bool routine_detail::SuspendSeconds(std::coroutine_handle<>, double, bool);
    friend bool routine_detail::SuspendUntil(std::coroutine_handle<>, std::function<bool()>);

    // Walks the tree over a snapshot; destruction waits until every walk has finished.
    struct WalkGuard {
        explicit WalkGuard(Engine& e) : engine(e) { ++engine.mWalkDepth; }
        ~WalkGuard();
        Engine& engine;
    };
    const std::vector<Node*>& ActiveSnapshot();
    void TreeChanged() {
        ++mTreeVersion;
        MarkDirty();
    }
    // Changes the engine sees only by comparing with the last frame (camera, sprites, presses,
    // the caret).
    void CheckUnmarkedChanges();
    void RequestDestroy(Node* node);
    void FlushDestroys();
    void DestroyNow(Node* node);
    void RefreshActivity(Node* node);
    void CallCreated(Node* node);
    void CallDestroyed(Node* node);
    void StopRoutinesOf(Node* node);

    RoutineId StartRoutine(Node* owner, Routine routine);
    void StopRoutine(RoutineId id);
    bool IsRoutineRunning(RoutineId id) const;
    void ResumeSlot(RoutineSlot* slot);
    void RunRoutines();
    void ReleaseSlot(RoutineSlot* slot);
    void CompactSlots();

    std::unique_ptr<Node> mWorld, mCanvas;
    Camera mCamera;
    IRenderer* mRenderer = nullptr;

    double mTime = 0, mUnscaledTime = 0, mDeltaTime = 0, mUnscaledDeltaTime = 0;
    double mAccumulator = 0, mTimeScale = 1;
    uint64_t mFrameCount = 0;
    int mMaxFixedSteps = 50;
    int mTargetFrameRate = 60;
    bool mNeverSleep = false;

    int mScreenW = 750, mScreenH = 1334;
    float mCanvasScale = 1;
    FormFactor mForm = FormFactor::Portrait;
    struct ResizeListener {
        NodeHandle<> owner;
        bool owned = false;
        std::function<void()> fn;
    };
    std::vector<ResizeListener> mResizeListeners;

    int mWalkDepth = 0;
    uint64_t mTreeVersion = 1, mSnapshotVersion = 0;
    std::vector<Node*> mSnapshot;
    std::vector<Node*> mPendingDestroys;
    std::vector<Node*> mFrameWalk;  // Frame's copy of the snapshot; Frame is never re-entered

    std::vector<std::unique_ptr<RoutineSlot>> mSlots;
    RoutineId mNextRoutineId = 1;
    bool mRunningRoutines = false;
    RoutineSlot* mResuming = nullptr;

    struct Touch {
        int id;
        Vec2 point;
        Node* downOn;
        Vec2 start;
        NodeHandle<ScrollView> list;  // what a drag of this touch scrolls
        bool overList = false;
        bool dragging = false;
        bool pickedUp = false;  // a world node taken up by the drag
    };
    std::vector<Touch> mTouches;
    bool mBackDown = false, mBackPending = false, mBackKeyUp = false;
    std::function<void()> mOnBackKey;
    std::vector<Key> mKeysPending, mKeysDown;
    InputField* mFocused = nullptr;

    Engine* mPreviousCurrent = nullptr;

    bool mDirty = true;     // since the last frame drawn
    bool mChanged = true;   // since the last frame ended
    bool mMoved = true;     // in the last frame (or before it, since the one before ended)
    std::atomic<int> mFrameRequests{0};
    double mFocusTime = 0;
    struct Seen {
        float cameraSize = 0;
        Vec2 cameraPosition;
        uint64_t spriteVersion = 0;
        std::vector<const Node*> pressed;
        bool caret = false;
    } mSeen;
};
