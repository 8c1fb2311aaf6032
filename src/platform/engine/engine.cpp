/*
 * Runs a tree of nodes frame by frame: hooks, fixed steps, coroutines, touch and key input, and
 * the decision whether to draw or rest. World nodes and interface nodes hang under two separate
 * roots, and drawing order and hit testing both derive from walks over them. Hooks may change the
 * tree at any moment, so walks go over copied lists inside a WalkGuard, and nodes destroyed
 * meanwhile are only marked and queued until the outermost guard ends. Routines live in slots that
 * outlast the coroutine, so one that is on the stack is flagged to stop instead of being destroyed
 * under itself. Input that arrives between frames is either handled at once (touches, keys for a
 * focused field) or queued for the next Frame.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "platform/engine/log.h"
#include "platform/engine/widgets.h"

// One started routine: its coroutine, its owner, and what it waits for.
struct RoutineSlot {
    enum class Wait { None, Frame, Seconds, Realtime, Until };
    // StartRoutine returns 0 for a routine it did not start.
    RoutineId id = 0;
    Engine* engine = nullptr;
    Node* owner = nullptr;
    std::coroutine_handle<Routine::promise_type> top;
    std::coroutine_handle<> leaf;  // the innermost routine, where it waits
    Wait wait = Wait::None;
    // Absolute time, measured on Time() for Seconds and on UnscaledTime() for Realtime.
    double wakeAt = 0;
    // Frame in which the wait began; RunRoutines leaves the slot alone until a later one.
    uint64_t sinceFrame = 0;
    std::function<bool()> until;
    // Set while the coroutine is on the stack. Its frame must not be destroyed then.
    bool running = false;
    // A stop asked for while running; ResumeSlot carries it out once the coroutine has returned
    // control.
    bool stopped = false;
    bool Alive() const { return static_cast<bool>(top); }
};

namespace {

// The engine constructed last. Each engine remembers the one before it and puts it back on
// destruction, so engines should end in reverse order.
Engine* gCurrent = nullptr;
std::atomic<void (*)()> gWakeHandler{nullptr};
constexpr double kCaretHalfPeriod = 0.5;
// The slot being resumed on this thread. The awaiters get only a coroutine handle, so this is how
// they find where to record their wait.
thread_local RoutineSlot* tResuming = nullptr;

// No exception from a screen's hook reaches the loop: it is logged and the frame goes on.
template <class F>
void Guarded(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        EngineLog::Error(std::string(what) + ": " + e.what());
    } catch (...) {
        EngineLog::Error(std::string(what) + ": unknown exception");
    }
}

// A node counts as part of its own subtree.
bool InSubtree(const Node* n, const Node* root) {
    for (; n; n = n->Parent())
        if (n == root) return true;
    return false;
}

}  // namespace

// The exception is rethrown only to learn its type. It ends here, and the coroutine goes on to its
// final suspend point.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        EngineLog::Error(std::string("routine: ") + e.what());
    } catch (...) {
        EngineLog::Error("routine: unknown exception");
    }
}

namespace routine_detail {

bool SuspendFrame(std::coroutine_handle<> h) {
    // Without a slot the coroutine was not resumed by an engine. Returning false from
    // await_suspend makes it carry on at once, without waiting.
    RoutineSlot* s = tResuming;
    if (!s) return false;
    s->leaf = h;
    s->wait = RoutineSlot::Wait::Frame;
    s->sinceFrame = s->engine->FrameCount();
    return true;
}

bool SuspendSeconds(std::coroutine_handle<> h, double seconds, bool realtime) {
    RoutineSlot* s = tResuming;
    if (!s) return false;
    s->leaf = h;
    s->wait = realtime ? RoutineSlot::Wait::Realtime : RoutineSlot::Wait::Seconds;
    // The deadline is fixed now, on the clock that fits the wait: a Seconds wait stretches and
    // shrinks with the time scale, a Realtime one does not.
    s->wakeAt = (realtime ? s->engine->UnscaledTime() : s->engine->Time()) + seconds;
    s->sinceFrame = s->engine->FrameCount();
    return true;
}

bool SuspendUntil(std::coroutine_handle<> h, std::function<bool()> condition) {
    RoutineSlot* s = tResuming;
    if (!s) return false;
    s->leaf = h;
    s->wait = RoutineSlot::Wait::Until;
    // The condition is moved into the slot and polled by RunRoutines, so what it captures must
    // stay valid as long as the wait lasts.
    s->until = std::move(condition);
    s->sinceFrame = s->engine->FrameCount();
    return true;
}

}  // namespace routine_detail

bool WaitSeconds::await_suspend(std::coroutine_handle<> h) { return routine_detail::SuspendSeconds(h, seconds, false); }
bool WaitSecondsRealtime::await_suspend(std::coroutine_handle<> h) {
    return routine_detail::SuspendSeconds(h, seconds, true);
}
bool NextFrame::await_suspend(std::coroutine_handle<> h) { return routine_detail::SuspendFrame(h); }
bool WaitUntil::await_suspend(std::coroutine_handle<> h) {
    return routine_detail::SuspendUntil(h, std::move(condition));
}

Engine::WalkGuard::~WalkGuard() {
    // Only the outermost guard deletes; inner ones just lower the depth. Raw node pointers held
    // inside a guard thus stay valid until it ends, even if a hook destroys their nodes.
    if (--engine.mWalkDepth == 0 && !engine.mPendingDestroys.empty()) engine.FlushDestroys();
}

Engine::Engine() {
    mWorld = std::make_unique<Node>();
    mWorld->mName = "World";
    mCanvas = std::make_unique<Node>();
    mCanvas->mName = "Canvas";
    mCanvas->mIsInterface = true;
    mCanvas->mAnchorMin = mCanvas->mAnchorMax = mCanvas->mPivot = {0, 0};
    // The roots skip the usual creation path, so their state is set by hand. Without an active
    // root, RefreshActivity would keep every node below inactive.
    for (Node* root : {mWorld.get(), mCanvas.get()}) {
        root->mEngine = this;
        root->mCreated = root->mStarted = true;
        root->mActiveInHierarchy = true;
    }
    // Passes the size already held, so scale and canvas are computed but no listener is called.
    SetScreenSize(mScreenW, mScreenH);
    mPreviousCurrent = gCurrent;
    gCurrent = this;
}

Engine::~Engine() {
    {
        // Destroy requests from the hooks are queued under this guard, then dropped, because the
        // whole trees go anyway. The queue must be empty before the guard ends, or it would flush.
        WalkGuard guard(*this);
        for (Node* root : {mCanvas.get(), mWorld.get()}) {
            root->mPendingDestroy = true;
            RefreshActivity(root);
            CallDestroyed(root);
        }
        mPendingDestroys.clear();
    }
    // Slots go before the nodes, since releasing one lowers its owner's routine count.
    for (auto& s : mSlots) ReleaseSlot(s.get());
    mSlots.clear();
    mFocused = nullptr;
    mTouches.clear();
    mCanvas.reset();
    mWorld.reset();
    if (gCurrent == this) gCurrent = mPreviousCurrent;
}

Engine* Engine::Current() { return gCurrent; }

void Engine::SetScreenSize(int width, int height) {
    const int oldW = mScreenW, oldH = mScreenH;
    if (width > 0) mScreenW = width;
    if (height > 0) mScreenH = height;
    mCamera.SetScreenSize(static_cast<float>(mScreenW), static_cast<float>(mScreenH));
    // The smaller ratio wins, so the design size fits in both directions and the other direction
    // gets the spare room.
    mCanvasScale = std::min(mScreenW / kCanvasWidth, mScreenH / kCanvasHeight);
    if (mCanvasScale <= 0) mCanvasScale = 1;
    mCanvas->mSizeDelta = CanvasSize();
    mForm = FormFactorFor(mScreenW, mScreenH, mForm);
    MarkDirty();
    // Listeners hear only real changes of the pixel size; everything above is recomputed
    // regardless.
    if (mScreenW == oldW && mScreenH == oldH) return;
    // A listener may subscribe another while it runs: that one hears the next change.
    std::erase_if(mResizeListeners, [](const ResizeListener& l) { return l.owned && !l.owner; });
    const size_t count = mResizeListeners.size();
    // The second bound matters when a listener sets the size again: the nested call may erase
    // entries and shorten the list.
    for (size_t i = 0; i < count && i < mResizeListeners.size(); ++i) {
        if (mResizeListeners[i].owned && !mResizeListeners[i].owner) continue;
        auto fn = mResizeListeners[i].fn;  // the call may subscribe and move the list
        if (fn) fn();
    }
}

void Engine::OnResize(const Node* owner, std::function<void()> fn) {
    if (!fn) return;
    // The flag tells a listener that was given no owner from one whose owner is gone: the first
    // stays, the second is dropped at a later resize.
    mResizeListeners.push_back({NodeHandle<>(const_cast<Node*>(owner)), owner != nullptr, std::move(fn)});
}

// --- tree walks ---------------------------------------------------------------------------

const std::vector<Node*>& Engine::ActiveSnapshot() {
    // Rebuilt only when the tree's version has moved. The result is a reference to a shared buffer
    // that the next rebuild overwrites, so callers that run hooks copy it first. The roots
    // themselves are not in it.
    if (mSnapshotVersion != mTreeVersion) {
        mSnapshot.clear();
        for (Node* root : {mWorld.get(), mCanvas.get()})
            for (size_t i = 0; i < root->mChildren.size(); ++i)
                root->mChildren[i]->Visit([&](Node* n) { mSnapshot.push_back(n); }, false);
        mSnapshotVersion = mTreeVersion;
    }
    return mSnapshot;
}

void Engine::CallCreated(Node* node) {
    WalkGuard guard(*this);
    std::vector<Node*> order;
    // The order is collected before any hook runs, so nodes added by a hook are not visited by
    // this walk.
    node->Visit([&](Node* n) { order.push_back(n); }, true);
    for (Node* n : order) {
        if (n->mCreated) continue;
        // Set before the hooks, so that a nested call reaching the same node does not run them
        // twice.
        n->mCreated = true;
        // Components added by the hooks below get theirs as they are added.
        const size_t components = n->mComponents.size();
        Guarded("OnCreated", [&] { n->OnCreated(); });
        for (size_t i = 0; i < components; ++i)
            Guarded("OnCreated", [&] { n->mComponents[i]->OnCreated(); });
    }
}

// Children before parents, later siblings first.
void Engine::CallDestroyed(Node* node) {
    // Opens no guard of its own: the caller must hold one, or a destroy from a hook could free
    // nodes still in this list.
    std::vector<Node*> order;
    node->Visit([&](Node* n) { order.push_back(n); }, true);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        Guarded("OnDestroyed", [&] { n->OnDestroyed(); });
        for (size_t i = 0; i < n->mComponents.size(); ++i)
            Guarded("OnDestroyed", [&] { n->mComponents[i]->OnDestroyed(); });
    }
}

void Engine::RefreshActivity(Node* node) {
    WalkGuard guard(*this);
    const bool parentActive = node->mParent ? node->mParent->mActiveInHierarchy : true;
    // A node is active only if its own switch is on, it has been created, it is not about to be
    // destroyed and its parent is active.
    const bool desired = node->mActiveSelf && !node->mPendingDestroy && parentActive && node->mCreated;
    // Also ends the recursion. When a parent wakes, a child switched off by itself still wants to
    // be inactive, so it and its subtree stay untouched.
    if (desired == node->mActiveInHierarchy) return;
    TreeChanged();
    if (desired) {
        // Set before the hooks, because StartRoutine refuses an owner that is not active.
        node->mActiveInHierarchy = true;
        const size_t components = node->mComponents.size();  // later ones were activated when added
        Guarded("OnBecameActive", [&] { node->OnBecameActive(); });
        // A hook may switch the node off again; the remaining components then get no activation.
        for (size_t i = 0; i < components && node->mActiveInHierarchy; ++i)
            Guarded("OnBecameActive", [&] { node->mComponents[i]->OnBecameActive(); });
        // Copied because hooks may add or move children; the parent test below skips those that
        // have left.
        std::vector<Node*> children;
        for (auto& c : node->mChildren) children.push_back(c.get());
        for (Node* c : children)
            if (c->mParent == node) RefreshActivity(c);
    } else {
        // The reverse of waking: children go inactive before this node's own hooks run.
        node->mActiveInHierarchy = false;
        std::vector<Node*> children;
        for (auto& c : node->mChildren) children.push_back(c.get());
        for (Node* c : children)
            if (c->mParent == node) RefreshActivity(c);
        // Stopped before the hooks, and as the flag is already false, a hook cannot start new ones
        // on this node.
        StopRoutinesOf(node);
        Guarded("OnBecameInactive", [&] { node->OnBecameInactive(); });
        for (size_t i = 0; i < node->mComponents.size(); ++i)
            Guarded("OnBecameInactive", [&] { node->mComponents[i]->OnBecameInactive(); });
    }
}

void Engine::RequestDestroy(Node* node) {
    // Outside any walk nobody holds node pointers from a list, so the node can go immediately.
    if (mWalkDepth == 0) {
        DestroyNow(node);
        return;
    }
    node->mPendingDestroy = true;
    mPendingDestroys.push_back(node);
    TreeChanged();
    // The node is inactive from here on, though its memory lasts until the outermost walk ends.
    RefreshActivity(node);
}

void Engine::FlushDestroys() {
    // DestroyNow opens its own guard, whose end may flush the same queue again. The loop therefore
    // looks at the queue afresh each round and keeps no iterator.
    while (!mPendingDestroys.empty()) {
        Node* n = mPendingDestroys.back();
        mPendingDestroys.pop_back();
        bool ancestorPending = false;
        for (Node* a = n->mParent; a; a = a->mParent)
            if (a->mPendingDestroy) { ancestorPending = true; break; }
        // The pending ancestor deletes this one with its subtree.
        if (!ancestorPending) DestroyNow(n);
    }
}

void Engine::DestroyNow(Node* node) {
    // Roots have no parent and are not destroyed this way; a node already detached is also left
    // alone.
    if (!node->mParent) return;
    // Declared outside the guard's block so that the subtree is deleted after the guard has ended.
    std::unique_ptr<Node> doomed;
    {
        WalkGuard guard(*this);
        node->mPendingDestroy = true;
        TreeChanged();
        RefreshActivity(node);
        CallDestroyed(node);
        // Nothing may point into the subtree once it is gone.
        std::erase_if(mPendingDestroys, [&](Node* p) { return InSubtree(p, node); });
        std::erase_if(mTouches, [&](const Touch& t) { return t.downOn && InSubtree(t.downOn, node); });
        if (mFocused && InSubtree(mFocused, node)) mFocused = nullptr;
        for (auto& s : mSlots)
            if (s->Alive() && s->owner && InSubtree(s->owner, node)) {
                // The routine may be the very one that asked for this destruction, so its frame
                // has to survive until it returns to ResumeSlot.
                if (s->running) s->stopped = true;
                else ReleaseSlot(s.get());
            }
        // Detached before the guard ends, so that destruction it flushes cannot reach it.
        auto& siblings = node->mParent->mChildren;
        auto it = std::find_if(siblings.begin(), siblings.end(), [node](auto& p) { return p.get() == node; });
        if (it == siblings.end()) return;
        doomed = std::move(*it);
        siblings.erase(it);
        TreeChanged();
        // A routine still on the stack keeps its slot until it returns; it no longer has an owner.
        for (auto& s : mSlots)
            if (s->owner && InSubtree(s->owner, node)) {
                // The count is settled here while the owner still exists; ReleaseSlot later finds
                // no owner and leaves it out.
                --s->owner->mRoutineCount;
                s->owner = nullptr;
            }
        node->mParent = nullptr;
    }
    doomed.reset();
}

// --- frame --------------------------------------------------------------------------------

void Engine::Frame(double dt) {
    // Written as a negation so that NaN becomes 0 along with negative values.
    if (!(dt > 0)) dt = 0;
    mUnscaledDeltaTime = dt;
    mDeltaTime = dt * mTimeScale;
    ++mFrameCount;
    // This frame delivers one requested event (the socket hands over one a frame).
    for (int n = mFrameRequests.load(); n > 0 && !mFrameRequests.compare_exchange_weak(n, n - 1);) {}
    mTime += mDeltaTime;
    mUnscaledTime += dt;
    // The back key is visible for exactly one frame; a release arriving during it belongs to the
    // next.
    mBackKeyUp = mBackPending;
    mBackPending = false;
    // Keys pressed since the last frame become this frame's KeyDown set, and the old set's memory
    // is reused.
    mKeysDown.swap(mKeysPending);
    mKeysPending.clear();
    {
        // Spans all hooks and routines of the frame, so nodes destroyed in them are freed together
        // at the end of the block, before drawing.
        WalkGuard guard(*this);
        // Starts: once, before the first fixed step or frame hook the node receives.
        // A copy of the snapshot (hooks may change the tree), kept to reuse its memory.
        std::vector<Node*>& nodes = mFrameWalk;
        nodes = ActiveSnapshot();
        for (Node* n : nodes) {
            // An earlier hook in this walk may have switched the node off; its start then waits
            // for a frame in which it is active.
            if (!n->mActiveInHierarchy) continue;
            if (!n->mStarted) {
                n->mStarted = true;
                Guarded("OnStart", [&] { n->OnStart(); });
            }
            // The size is read each round, so a component added by a start hook is started in this
            // pass too.
            for (size_t i = 0; i < n->mComponents.size() && n->mActiveInHierarchy; ++i) {
                Component* c = n->mComponents[i].get();
                if (c->mStarted) continue;
                c->mStarted = true;
                Guarded("OnStart", [&] { c->OnStart(); });
            }
        }

        // Fixed steps are paid from accumulated scaled time. If the balance is 2.5 steps and the
        // step limit allows it, two run and the half stays for the next frame.
        mAccumulator += mDeltaTime;
        int steps = 0;
        const float fixedDt = static_cast<float>(FixedDeltaTime);
        // The small tolerance keeps rounding from pushing a step that is just due into the next
        // frame.
        while (mAccumulator + 1e-9 >= FixedDeltaTime && steps < mMaxFixedSteps) {
            mAccumulator -= FixedDeltaTime;
            ++steps;
            nodes = ActiveSnapshot();
            for (Node* n : nodes) {
                // Nodes created since the start pass have not had OnStart yet, so they wait until
                // the next frame.
                if (!n->mActiveInHierarchy || !n->mStarted) continue;
                Guarded("OnFixedStep", [&] { n->OnFixedStep(fixedDt); });
                for (size_t i = 0; i < n->mComponents.size() && n->mActiveInHierarchy; ++i)
                    if (n->mComponents[i]->mStarted)
                        Guarded("OnFixedStep", [&] { n->mComponents[i]->OnFixedStep(fixedDt); });
            }
        }
        if (mAccumulator >= FixedDeltaTime) mAccumulator = 0;  // a long stall is not caught up
        // The tolerance above can leave a tiny negative rest.
        if (mAccumulator < 0) mAccumulator = 0;

        const float frameDt = static_cast<float>(mDeltaTime);
        nodes = ActiveSnapshot();
        for (Node* n : nodes) {
            if (!n->mActiveInHierarchy || !n->mStarted) continue;
            Guarded("OnFrame", [&] { n->OnFrame(frameDt); });
            for (size_t i = 0; i < n->mComponents.size() && n->mActiveInHierarchy; ++i)
                if (n->mComponents[i]->mStarted) Guarded("OnFrame", [&] { n->mComponents[i]->OnFrame(frameDt); });
        }
        if (mBackKeyUp && mOnBackKey) Guarded("back key", [&] { mOnBackKey(); });

        // Routines run after the frame hooks and the back key, so their conditions see this
        // frame's results.
        RunRoutines();
    }
    // Must come before the draw test, since it can set the dirty flag.
    CheckUnmarkedChanges();
    if (mRenderer && mDirty) {
        Guarded("render", [&] { mRenderer->Render(*this); });
        mDirty = false;
    }
    // A change keeps the loop awake for one more frame: SecondsUntilNextFrame returns 0 while this
    // is set.
    mMoved = mChanged;
    mChanged = false;
}

// --- redraws and rest ---------------------------------------------------------------------

void Engine::CheckUnmarkedChanges() {
    // Some visible state changes without anyone marking it, so it is compared with the last values
    // seen: camera, sprites, pressed nodes and caret.
    if (mCamera.OrthographicSize() != mSeen.cameraSize || mCamera.Position() != mSeen.cameraPosition) {
        mSeen.cameraSize = mCamera.OrthographicSize();
        mSeen.cameraPosition = mCamera.Position();
        MarkDirty();
    }
    if (SpriteLibrary::Version() != mSeen.spriteVersion) {
        mSeen.spriteVersion = SpriteLibrary::Version();
        MarkDirty();
    }
    std::vector<const Node*> pressed;
    for (const Touch& t : mTouches)
        if (IsPressed(t.downOn)) pressed.push_back(t.downOn);
    if (pressed != mSeen.pressed) {
        mSeen.pressed = std::move(pressed);
        MarkDirty();
    }
    if (CaretVisible() != mSeen.caret) {
        mSeen.caret = !mSeen.caret;
        MarkDirty();
    }
}

double Engine::SecondsUntilNextFrame() const {
    // Any pending work asks for a frame immediately.
    if (mDirty || mChanged || mMoved || mBackPending || !mKeysPending.empty() || mFrameRequests.load() > 0) return 0;
    double next = MaxRestSeconds;
    for (const auto& s : mSlots) {
        if (!s->Alive() || s->stopped) continue;
        switch (s->wait) {
            case RoutineSlot::Wait::None:
            case RoutineSlot::Wait::Frame:
            // These waits need a look in every frame, since nothing announces when a condition
            // turns true.
            case RoutineSlot::Wait::Until: return 0;
            case RoutineSlot::Wait::Seconds:
                // Converts scaled time to real time: 3 seconds left at scale 0.5 take 3 / 0.5 = 6
                // real seconds. At scale 0 the deadline does not approach, so it is ignored.
                if (mTimeScale > 0) next = std::min(next, (s->wakeAt - mTime) / mTimeScale);
                break;
            case RoutineSlot::Wait::Realtime: next = std::min(next, s->wakeAt - mUnscaledTime); break;
        }
    }
    if (mFocused) {
        // Wakes for the caret's next blink. Focused 1.3 s ago, the phase is 0.3, so 0.2 s remain.
        const double phase = std::fmod(mUnscaledTime - mFocusTime, kCaretHalfPeriod);
        next = std::min(next, kCaretHalfPeriod - phase);
    }
    // Deadlines already passed would give a negative rest.
    return std::max(next, 0.0);
}

void Engine::PassIdleTime(double seconds) {
    if (!(seconds > 0)) return;
    // Moves the clocks over time spent resting, without running hooks. The fixed-step accumulator
    // is left out, so the rest is not replayed as steps.
    mUnscaledTime += seconds;
    mTime += seconds * mTimeScale;
}

void Engine::RequestFrame() {
    // Counted before the handler is called, so a loop woken by it already sees the request. It is
    // a count and not a flag because each frame takes off only one.
    mFrameRequests.fetch_add(1);
    if (auto handler = gWakeHandler.load()) handler();
}

void Engine::SetWakeHandler(void (*handler)()) { gWakeHandler.store(handler); }

bool Engine::IsPressed(const Node* node) const {
    // A node looks pressed while the finger that went down on it is still over it. Sliding off
    // releases the look, and so does a drag that began over a list.
    if (!node || !node->mActiveInHierarchy) return false;
    for (const Touch& t : mTouches)
        if (t.downOn == node && !(t.dragging && t.overList) && node->LayoutRect().Contains(node->mIsInterface ? ScreenToCanvas(t.point)
                                                                                 : mCamera.ScreenToWorld(t.point)))
            return true;
    return false;
}

bool Engine::CaretVisible() const {
    // Shown for the first half of each period since focus, so a newly focused field has its caret
    // at once.
    return mFocused && std::fmod(mUnscaledTime - mFocusTime, 2 * kCaretHalfPeriod) < kCaretHalfPeriod;
}

// --- routines -----------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Node* owner, Routine routine) {
    if (!owner || !owner->mActiveInHierarchy || owner->mPendingDestroy || !routine.Valid()) return 0;
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = mNextRoutineId++;
    slot->engine = this;
    slot->owner = owner;
    slot->top = routine.Release();
    // Slots are held by pointer, so this address survives the list growing when the routine starts
    // others.
    RoutineSlot* raw = slot.get();
    mSlots.push_back(std::move(slot));
    ++owner->mRoutineCount;
    const RoutineId id = raw->id;
    // The routine runs inside this call up to its first wait, and may even finish, so the returned
    // id can already belong to an ended routine.
    ResumeSlot(raw);
    return id;
}

void Engine::ResumeSlot(RoutineSlot* slot) {
    // Resumes nest when a routine starts another; the outer slot must be current again afterwards.
    RoutineSlot* previous = tResuming;
    tResuming = slot;
    slot->running = true;
    // Cleared before resuming, because the coroutine records its next wait during the call.
    slot->wait = RoutineSlot::Wait::None;
    slot->until = nullptr;
    // The first resume enters at the top; later ones go straight to the innermost routine that
    // suspended.
    std::coroutine_handle<> h = slot->leaf ? slot->leaf : std::coroutine_handle<>(slot->top);
    {
        // Ends while running is still set. If its flush destroys the owner, the slot is only
        // marked as stopped and then released below.
        WalkGuard guard(*this);
        h.resume();
    }
    slot->running = false;
    tResuming = previous;
    if (slot->Alive() && (slot->stopped || slot->top.done())) ReleaseSlot(slot);
}

void Engine::ReleaseSlot(RoutineSlot* slot) {
    if (!slot->Alive()) return;
    // Emptied before the frame is destroyed, so a destructor in it that calls back finds the slot
    // already dead. The slot itself stays in the list until CompactSlots.
    auto top = std::exchange(slot->top, {});
    slot->leaf = {};
    slot->until = nullptr;
    if (slot->owner) --slot->owner->mRoutineCount;
    slot->owner = nullptr;
    top.destroy();
}

void Engine::StopRoutine(RoutineId id) {
    for (auto& s : mSlots)
        if (s->id == id && s->Alive()) {
            // A routine that stops itself runs on to its next wait before it ends.
            if (s->running) s->stopped = true;
            else ReleaseSlot(s.get());
            return;
        }
}

void Engine::StopRoutinesOf(Node* node) {
    if (node->mRoutineCount == 0) return;
    // Walks by index, since destructors run by ReleaseSlot could start routines and grow the list.
    for (size_t i = 0; i < mSlots.size(); ++i) {
        RoutineSlot* s = mSlots[i].get();
        if (!s->Alive() || s->owner != node) continue;
        if (s->running) s->stopped = true;
        else ReleaseSlot(s);
    }
}

bool Engine::IsRoutineRunning(RoutineId id) const {
    for (auto& s : mSlots)
        if (s->id == id) return s->Alive() && !s->stopped;
    return false;
}

void Engine::RunRoutines() {
    // Only the outermost call may compact the list, because outer loops hold indexes into it.
    const bool outer = !mRunningRoutines;
    mRunningRoutines = true;
    // Routines started during the loop have already run to their first wait, so they are left for
    // the next frame.
    const size_t count = mSlots.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot* s = mSlots[i].get();
        // A wait begun in frame 7 is skipped in frame 7 and first examined in frame 8, so even a
        // wait of 0 seconds lasts until the next frame.
        if (!s->Alive() || s->running || s->stopped || s->sinceFrame >= mFrameCount) continue;
        bool wake = false;
        switch (s->wait) {
            case RoutineSlot::Wait::None:
            case RoutineSlot::Wait::Frame: wake = true; break;
            case RoutineSlot::Wait::Seconds: wake = mTime + 1e-9 >= s->wakeAt; break;
            case RoutineSlot::Wait::Realtime: wake = mUnscaledTime + 1e-9 >= s->wakeAt; break;
            case RoutineSlot::Wait::Until: {
                // Stays true if the condition throws. The routine is then ended, since it would
                // otherwise throw again every frame.
                bool failed = true;
                Guarded("WaitUntil", [&] { wake = !s->until || s->until(); failed = false; });
                if (failed) { ReleaseSlot(s); continue; }
                break;
            }
        }
        if (wake) ResumeSlot(s);
    }
    if (outer) {
        mRunningRoutines = false;
        CompactSlots();
    }
}

void Engine::CompactSlots() {
    std::erase_if(mSlots, [](const std::unique_ptr<RoutineSlot>& s) { return !s->Alive() && !s->running; });
}

// --- input --------------------------------------------------------------------------------

bool Engine::Tap(Node* node) {
    if (!node || node->mEngine != this || !node->mActiveInHierarchy || node->mPendingDestroy) return false;
    if (!node->TakesTaps()) return false;
    // A touch over the interface shields the world beneath it, including from taps made in code.
    if (!node->mIsInterface && IsTouchOverInterface()) return false;
    WalkGuard guard(*this);
    Guarded("OnTap", [&] { node->OnTap(); });
    return true;
}

namespace {

// Inside every scroll view above it (a row scrolled out of view takes no taps).
bool VisibleThroughScrollViews(const Node* n, Vec2 canvasPoint) {
    for (const Node* a = n->Parent(); a; a = a->Parent())
        if (dynamic_cast<const ScrollView*>(a) && !a->LayoutRect().Contains(canvasPoint)) return false;
    return true;
}

}  // namespace

Node* Engine::HitTest(Vec2 screenPoint, const Node* passOver) const {
    const Vec2 canvasPoint = ScreenToCanvas(screenPoint);
    const std::vector<Node*> ui = InterfaceDrawOrder();
    // Reverse drawing order, so the node drawn on top is asked first.
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        Node* n = *it;
        if (!n->LayoutRect().Contains(canvasPoint) || !VisibleThroughScrollViews(n, canvasPoint)) continue;
        if (n->TakesTaps()) return n;
        if (n->BlocksTouches()) {
            // An icon on a button passes the tap to the button.
            for (Node* a = n->mParent; a; a = a->mParent)
                if (a->TakesTaps()) return a;
            // A blocking node with no tappable ancestor swallows the touch, and nothing behind it
            // is hit.
            return nullptr;
        }
    }
    const Vec2 worldPoint = mCamera.ScreenToWorld(screenPoint);
    const std::vector<Node*> world = WorldDrawOrder();
    // Reached only if no interface node took or blocked the point. The passed-over node lets a
    // dragged piece find what lies under it.
    for (auto it = world.rbegin(); it != world.rend(); ++it)
        if (*it != passOver && (*it)->TakesTaps() && (*it)->LayoutRect().Contains(worldPoint)) return *it;
    return nullptr;
}

bool Engine::IsTouchOverInterface() const {
    if (mTouches.empty()) return false;
    const std::vector<Node*> ui = InterfaceDrawOrder();
    for (const Touch& t : mTouches) {
        const Vec2 p = ScreenToCanvas(t.point);
        for (Node* n : ui)
            if (n->BlocksTouches() && n->LayoutRect().Contains(p) && VisibleThroughScrollViews(n, p)) return true;
    }
    return false;
}

ScrollView* Engine::ScrollViewAt(Vec2 screenPoint) const {
    const Vec2 p = ScreenToCanvas(screenPoint);
    const std::vector<Node*> ui = InterfaceDrawOrder();
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        Node* n = *it;
        if (!n->LayoutRect().Contains(p) || !VisibleThroughScrollViews(n, p)) continue;
        if (auto* list = dynamic_cast<ScrollView*>(n)) return list;
        // Anything else that takes or blocks touches ends the search, with or without a list above
        // it.
        if (n->TakesTaps() || n->BlocksTouches()) {
            // A row of a list drags its list; a dialog over one keeps it still.
            for (Node* a = n->mParent; a; a = a->mParent)
                if (auto* list = dynamic_cast<ScrollView*>(a)) return list;
            return nullptr;
        }
    }
    return nullptr;
}

void Engine::TouchDown(int pointerId, Vec2 screenPoint) {
    // A pointer that goes down again without having gone up starts afresh.
    std::erase_if(mTouches, [&](const Touch& t) { return t.id == pointerId; });
    ScrollView* list = ScrollViewAt(screenPoint);
    // Whether the touch began over a list is stored apart from the list itself, so the touch keeps
    // its meaning if the list is destroyed.
    mTouches.push_back({pointerId, screenPoint, HitTest(screenPoint), screenPoint, list, list != nullptr});
    // A press outside the focused field ends its editing.
    if (mFocused && mTouches.back().downOn != mFocused) SetFocusedField(nullptr);
}

void Engine::TouchMove(int pointerId, Vec2 screenPoint) {
    auto it = std::find_if(mTouches.begin(), mTouches.end(), [&](const Touch& t) { return t.id == pointerId; });
    if (it == mTouches.end()) return;
    Vec2 from = it->point;
    it->point = screenPoint;
    if (!it->dragging) {
        const Vec2 d = ScreenToCanvas(screenPoint - it->start);
        // Compared as squares, in canvas units: a move of (3, 4) has squared length 25. Smaller
        // moves stay a possible tap.
        if (d.x * d.x + d.y * d.y <= DragThreshold * DragThreshold) return;
        it->dragging = true;
        from = it->start;  // the list follows the pointer from where it went down
        // A world node dragged is picked up: tapped now, so that what it offers (a piece's
        // targets) is there to drop it on.
        if (Node* n = it->downOn; n && !it->overList && !n->mIsInterface) {
            const int id = it->id;
            Tap(n);
            // The tap's hooks may destroy nodes, which erases touches and invalidates the
            // iterator, so the touch is looked up again.
            it = std::find_if(mTouches.begin(), mTouches.end(), [&](const Touch& t) { return t.id == id; });
            if (it == mTouches.end()) return;
            it->pickedUp = it->downOn != nullptr;
        }
    }
    // The list is the one found at touch down, so it keeps following the finger after the finger
    // leaves it.
    if (ScrollView* list = it->list.Get(); list && list->ActiveInHierarchy())
        list->ScrollBy(ScreenToCanvas(screenPoint - from).y);
}

std::optional<Engine::WorldDrag> Engine::CurrentDrag() const {
    for (const Touch& t : mTouches)
        if (t.pickedUp && t.downOn) return WorldDrag{t.downOn, t.point};
    return std::nullopt;
}

void Engine::TouchUp(int pointerId, bool tap) {
    auto it = std::find_if(mTouches.begin(), mTouches.end(), [&](const Touch& t) { return t.id == pointerId; });
    if (it == mTouches.end()) return;
    // Taken out before any tap, so a hook does not see a finger that has lifted and this touch
    // cannot block a world tap as being over the interface.
    const Touch touch = *it;
    mTouches.erase(it);
    // A drag that scrolled a list is no tap.
    if (!tap || (touch.dragging && touch.overList)) return;
    if (touch.pickedUp) {
        // Dropped on another world node (a target): that one is tapped; dropped anywhere else
        // the pick-up stands, as after a tap.
        Node* hit = HitTest(touch.point, touch.downOn);
        if (hit && hit != touch.downOn && !hit->mIsInterface) Tap(hit);
        return;
    }
    Node* hit = HitTest(touch.point);
    // Press and release must hit the same node, so sliding off a button before letting go cancels
    // the tap.
    if (hit && hit == touch.downOn) Tap(hit);
}

bool Engine::Scroll(Vec2 screenPoint, float notches) {
    ScrollView* list = ScrollViewAt(screenPoint);
    if (!list) return false;
    // Positive notches scroll by a negative amount, opposite in sign to an upward drag.
    list->ScrollBy(-notches * WheelStep);
    return true;
}

void Engine::ReleaseBackKey() {
    // A release with no press before it (the key was held when the window got focus) is no
    // back key.
    if (!mBackDown) return;
    mBackDown = false;
    // Held until the next Frame, which shows it for one frame and calls the handler.
    mBackPending = true;
}

void Engine::PressKey(Key key, bool shift) {
    if (InputField* f = mFocused) {
        // Submitting may destroy the field; the guard keeps it alive until its handler has
        // returned.
        WalkGuard guard(*this);
        switch (key) {
            case Key::Enter: Guarded("submit", [&] { f->Submit(); }); break;
            case Key::Backspace: Guarded("backspace", [&] { f->Backspace(); }); break;
            case Key::Tab: FocusNextField(shift); break;
            default: break;  // the field has the keyboard
        }
        return;
    }
    mKeysPending.push_back(key);
}

bool Engine::KeyDown(Key key) const { return std::find(mKeysDown.begin(), mKeysDown.end(), key) != mKeysDown.end(); }

void Engine::SetFocusedField(InputField* field) {
    if (mFocused == field) return;
    InputField* old = mFocused;
    // Switched before the old field is told, so its handler sees the new focus and may change it
    // again. A field being destroyed does not pass through here: DestroyNow clears the focus
    // without an end-edit notice.
    mFocused = field;
    mFocusTime = mUnscaledTime;
    MarkDirty();
    if (old) Guarded("end edit", [&] { old->NotifyEndEdit(); });
}

void Engine::FocusNextField(bool backwards) {
    if (!mFocused) return;
    // Climbs to the ancestor directly below the root, so Tab stays within one top-level branch of
    // the tree.
    Node* screen = mFocused;
    while (screen->Parent() && screen->Parent()->Parent()) screen = screen->Parent();
    std::vector<InputField*> fields;
    for (InputField* f : screen->FindAll<InputField>(false))
        if (f->Interactable()) fields.push_back(f);
    auto at = std::find(fields.begin(), fields.end(), mFocused);
    if (at == fields.end() || fields.size() < 2) return;
    const size_t n = fields.size(), i = static_cast<size_t>(at - fields.begin());
    // Wraps at both ends. With three fields, back from 0 gives (0 + 3 - 1) % 3 = 2; adding n first
    // keeps the unsigned index from going below zero.
    SetFocusedField(fields[backwards ? (i + n - 1) % n : (i + 1) % n]);
}

// --- drawing order ------------------------------------------------------------------------

std::vector<Node*> Engine::WorldDrawOrder() const {
    std::vector<Node*> out;
    for (size_t i = 0; i < mWorld->mChildren.size(); ++i)
        mWorld->mChildren[i]->Visit([&](Node* n) { out.push_back(n); }, false);
    // The sort is stable, so nodes of equal order keep their tree order. HitTest relies on this
    // list to pick the world node on top.
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return a->mSortingOrder < b->mSortingOrder; });
    return out;
}

std::vector<Node*> Engine::InterfaceDrawOrder() const {
    // Interface nodes ignore the sorting order: their place in the tree alone decides what covers
    // what.
    std::vector<Node*> out;
    for (size_t i = 0; i < mCanvas->mChildren.size(); ++i)
        mCanvas->mChildren[i]->Visit([&](Node* n) { out.push_back(n); }, false);
    return out;
}
