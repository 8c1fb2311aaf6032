#pragma once
// The scene tree. Every object on screen is a Node; behaviour is added by subclassing Node or by
// attaching Components. Both receive the lifecycle hooks, always in this order:
//
//   OnCreated         once, when the node is added to the tree (AddChild, Attach, Instantiate);
//                     a subtree attached at once is created whole (parents before children)
//   OnBecameActive    on every activation, also when a parent's activation makes it active in
//                     the hierarchy (parents before children)
//   OnStart           once, in the frame after it is first active, before its first OnFrame
//   OnFixedStep(dt)   every fixed step of 0.02 s of scaled time (Engine::FixedDeltaTime)
//   OnFrame(dt)       every frame, dt in scaled seconds
//   OnBecameInactive  on every deactivation (children before parents); its routines are
//                     already stopped
//   OnDestroyed       once, when destroyed (children before parents)
//
// Interface nodes (under Engine::Canvas) are laid out by a rectangle in the 750 x 1334
// reference canvas: anchors, pivot, anchored position and size. World nodes (under
// Engine::World) use local position, scale and rotation and are drawn by sorting order through
// the orthographic camera. Coordinates grow rightwards and upwards everywhere.
//
// A screen is built detached (CreateDetached, then AddChild under it: no hooks run off the tree)
// and attached once (Attach): its hooks then see every child, and one built inactive is never
// activated by attaching it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/routine.h"

class Engine;
class Node;

// Old-to-new mapping handed to OnInstantiated, so a copy can point at its own children.
class NodeMap {
public:
    // The copy of `original` when it was part of the copied subtree, otherwise `original`.
    template <class T>
    T* Remap(T* original) const {
        auto it = mMap.find(original);
        return it == mMap.end() ? original : static_cast<T*>(it->second);
    }
    std::unordered_map<const Node*, Node*> mMap;
};

// A weak reference to a node: Get() is the node while it lives and nullptr once it is destroyed
// (or waits for destruction), also when another node later takes its memory or its slot. Every
// reply that arrives later (downloads, queries, the network) reaches a node through one. Main
// thread only, like the tree.
class NodeHandleBase {
public:
    bool operator==(const NodeHandleBase&) const = default;
    // One number per handle, for maps keyed by node.
    uint64_t Key() const { return (static_cast<uint64_t>(mSlot) << 32) | mGeneration; }

protected:
    NodeHandleBase() = default;
    explicit NodeHandleBase(const Node* node);
    Node* Resolve() const;

private:
    uint32_t mSlot = 0;  // 0: no node
    uint32_t mGeneration = 0;
};

template <class T = Node>
class NodeHandle : public NodeHandleBase {
public:
    NodeHandle() = default;
    NodeHandle(T* node) : NodeHandleBase(node) {}  // implicit: a handle stands for its node
    template <class U>
        requires std::is_convertible_v<U*, T*>
    NodeHandle(const NodeHandle<U>& other) : NodeHandleBase(other) {}
    T* Get() const { return static_cast<T*>(Resolve()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Resolve() != nullptr; }
};

// A callback for a reply that comes later: runs fn(node, args...) only while the node lives.
template <class T, class F>
auto WhileAlive(T* node, F fn) {
    return [handle = NodeHandle<T>(node), fn = std::move(fn)](auto&&... args) mutable {
        if (T* n = handle.Get()) fn(*n, std::forward<decltype(args)>(args)...);
    };
}

namespace node_detail {
template <class F>
struct IsStdFunction : std::false_type {};
template <class Sig>
struct IsStdFunction<std::function<Sig>> : std::true_type {};
// An empty std::function or a null function pointer binds nothing.
template <class F>
bool IsEmptyCallable(const F& f) {
    if constexpr (std::is_pointer_v<F> || IsStdFunction<F>::value) return !f;
    else return false;
}
}  // namespace node_detail

// What a control calls when it fires (a click, a new value, a submit). Either a member of a
// target node, or a function that may take the control that fired first. Instantiate remaps a
// target copied along with the control to its copy, so that a copied row's button calls its own
// row; a target that is gone is not called. A function given the control gets the copy; a plain
// function is copied as it is (bind a member or take the control in templates).
template <class Control, class... Args>
class ControlBinding {
public:
    ControlBinding() = default;
    ControlBinding(std::nullptr_t) {}
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, ControlBinding> &&
                 (std::is_invocable_v<std::decay_t<F>&, Control&, Args...> ||
                  std::is_invocable_v<std::decay_t<F>&, Args...>))
    ControlBinding(F&& fn) {  // implicit: controls take lambdas
        if (node_detail::IsEmptyCallable<std::decay_t<F>>(fn)) return;
        using Fn = std::decay_t<F>;
        if constexpr (std::is_invocable_v<Fn&, Control&, Args...>)
            mCall = [f = Fn(std::forward<F>(fn))](Control& c, Node*, Args... a) mutable { f(c, a...); };
        else
            mCall = [f = Fn(std::forward<F>(fn))](Control&, Node*, Args... a) mutable { f(a...); };
    }
    template <class T, class M>
        requires std::is_base_of_v<M, T>
    ControlBinding(T* target, void (M::*member)(Args...)) : mTarget(target), mBound(true) {
        if (!target || !member) { mBound = false; return; }
        mCall = [member](Control&, Node* t, Args... a) { (static_cast<T*>(t)->*member)(a...); };
    }

    explicit operator bool() const { return static_cast<bool>(mCall); }
    // Something to call: a function, or a member of a target still alive.
    bool Live() const { return mCall && (!mBound || mTarget); }
    // The bound member's node, nullptr for a function or a target that is gone.
    Node* Target() const { return mBound ? mTarget.Get() : nullptr; }

    void operator()(Control& control, Args... args) const {
        if (!mCall) return;
        Node* target = nullptr;
        if (mBound && !(target = mTarget.Get())) return;
        auto call = mCall;  // the call may replace the binding
        call(control, target, args...);
    }
    void Remap(const NodeMap& map) {
        if (mBound) mTarget = NodeHandle<>(map.Remap(mTarget.Get()));
    }

private:
    NodeHandle<> mTarget;
    bool mBound = false;
    std::function<void(Control&, Node*, Args...)> mCall;
};

// Behaviour attached to a node; receives the same hooks as the node, after the node's own.
class Component {
public:
    virtual ~Component() = default;
    Node* GetNode() const { return mNode; }
    RoutineId StartRoutine(Routine routine);

    // Taps reach a component when its node is tapped and it says it takes taps.
    virtual bool TakesTaps() const { return false; }
    virtual void OnTap() {}

protected:
    virtual void OnCreated() {}
    virtual void OnBecameActive() {}
    virtual void OnStart() {}
    virtual void OnFrame(float /*dt*/) {}
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnBecameInactive() {}
    virtual void OnDestroyed() {}
    virtual void OnInstantiated(const NodeMap& /*map*/) {}

private:
    friend class Node;
    friend class Engine;
    Node* mNode = nullptr;
    bool mStarted = false;
    std::unique_ptr<Component> (*mCloner)(const Component&) = nullptr;
};

class Node {
public:
    Node() = default;
    virtual ~Node();
    // Copies the node's own data (name, activity, transform, rectangle, tap handler), not its
    // tree position, children, components or lifecycle state. Instantiate builds on it.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;

    // --- identity and tree ---
    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    Node* Parent() const { return mParent; }
    size_t ChildCount() const { return mChildren.size(); }
    Node* Child(size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }
    Engine* GetEngine() const { return mEngine; }

    // Creates a child of type T (constructed from args), names it, runs its hooks.
    template <class T = Node, class... Args>
    T* AddChild(std::string name, Args&&... args) {
        return Attach(CreateDetached<T>(std::move(name), std::forward<Args>(args)...));
    }
    // A node of type T off the tree: build its subtree (AddChild under it runs no hooks), set it
    // up, then Attach it once.
    template <class T = Node, class... Args>
    static std::unique_ptr<T> CreateDetached(std::string name, Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        owned->mName = std::move(name);
        SetCloner(owned.get());
        return owned;
    }
    // Makes a detached node with its subtree the last child of this node and, when this node is
    // in the tree, runs the subtree's hooks once: every OnCreated, then, where it is active in
    // the hierarchy, every OnBecameActive (parents before children). Returns it.
    template <class T>
    T* Attach(std::unique_ptr<T> child) {
        T* raw = child.get();
        if (!raw) return nullptr;
        if (!raw->mCloner && typeid(*raw) == typeid(T)) SetCloner(raw);
        AttachNode(std::move(child));
        return raw;
    }
    // Moves the node under a new parent (at the end). Refused (false) for a root, a descendant
    // of this node, or a parent in another engine.
    bool SetParent(Node* newParent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Drawn above its siblings (dialogs call this when they open).
    void SetAsLastSibling();

    // Child by name, or a path of names "Panel/Title"; nullptr when absent.
    Node* Find(const std::string& path) const;
    template <class T>
    T* Find(const std::string& path) const { return dynamic_cast<T*>(Find(path)); }
    // This node and every descendant that is a T, in tree order.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = true) {
        std::vector<T*> out;
        Visit([&](Node* n) { if (auto* t = dynamic_cast<T*>(n)) out.push_back(t); }, includeInactive);
        return out;
    }
    // Every component of type T on this node and its descendants, in tree order.
    template <class T>
    std::vector<T*> FindAllComponents(bool includeInactive = true) {
        std::vector<T*> out;
        Visit([&](Node* n) {
            for (auto& c : n->mComponents)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }, includeInactive);
        return out;
    }

    // A copy of this node and its subtree (widget state, components, layout) under `parent`,
    // made with each type's copy constructor. OnInstantiated lets a copy remap its pointers.
    // nullptr when a node in the subtree cannot be copied.
    Node* Instantiate(Node* parent) const;
    template <class T>
    T* Instantiate(Node* parent) const { return dynamic_cast<T*>(Instantiate(parent)); }

    // Removed with its subtree; deferred to the end of the current walk when the engine is
    // walking the tree (the node is deactivated at once). Roots cannot be destroyed.
    void Destroy();
    bool IsDestroyPending() const { return mPendingDestroy; }

    // --- activity ---
    void SetActive(bool active);
    bool ActiveSelf() const { return mActiveSelf; }
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        if constexpr (std::is_copy_constructible_v<T>)
            raw->mCloner = [](const Component& c) -> std::unique_ptr<Component> { return std::make_unique<T>(static_cast<const T&>(c)); };
        AttachComponent(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    // --- routines ---
    // Refused (returns 0, the routine is dropped) while the node is not active in the hierarchy.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // --- transform (world nodes; interface nodes use the rectangle below) ---
    Vec2 LocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vec2 p) { Assign(mLocalPosition, p); }
    Vec2 LocalScale() const { return mLocalScale; }
    void SetLocalScale(Vec2 s) { Assign(mLocalScale, s); }
    // Degrees counter-clockwise about the view axis.
    float LocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(float degrees) { Assign(mLocalRotation, degrees); }
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 p);
    Vec2 WorldScale() const;
    float WorldRotation() const;
    // Drawing order among world nodes: higher draws on top (tree order breaks ties).
    int SortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order) { Assign(mSortingOrder, order); }

    // --- interface rectangle (canvas units) ---
    // Anchors are fractions of the parent's rectangle; the pivot a fraction of this one.
    // Size is the size delta: with equal anchors it is the size, with spread anchors it is
    // added to the anchored span. The anchored position places the pivot relative to the
    // anchors' reference point. Scale applies about the pivot, to the subtree too.
    Vec2 AnchorMin() const { return mAnchorMin; }
    Vec2 AnchorMax() const { return mAnchorMax; }
    void SetAnchors(Vec2 min, Vec2 max) {
        Assign(mAnchorMin, min);
        Assign(mAnchorMax, max);
    }
    Vec2 Pivot() const { return mPivot; }
    void SetPivot(Vec2 p) { Assign(mPivot, p); }
    Vec2 AnchoredPosition() const { return mAnchoredPosition; }
    void SetAnchoredPosition(Vec2 p) { Assign(mAnchoredPosition, p); }
    Vec2 SizeDelta() const { return mSizeDelta; }
    void SetSizeDelta(Vec2 s) { Assign(mSizeDelta, s); }
    // Stretch to fill the parent (anchors 0..1, size delta 0, centred pivot).
    void StretchToParent();
    // True under Engine::Canvas.
    bool IsInterface() const { return mIsInterface; }
    // The laid-out rectangle in canvas units (interface) or in world units (world nodes:
    // SizeDelta around the pivot at the world position, scaled).
    Rect LayoutRect() const;
    // Unscaled width and height of the laid-out rectangle.
    Vec2 RectSize() const;
    // Product of the scales from the root down to this node.
    Vec2 CumulativeScale() const;

    // --- taps ---
    // A handler makes the node take taps (board pieces, markers, avatar images).
    void SetTapHandler(ControlBinding<Node> handler) { mTapHandler = std::move(handler); }
    template <class T, class M>
    void SetTapHandler(T* target, void (M::*member)()) { mTapHandler = ControlBinding<Node>(target, member); }
    virtual bool TakesTaps() const;
    // Counts as an interface control for Engine::IsTouchOverInterface (buttons, panels).
    virtual bool BlocksTouches() const { return false; }

protected:
    // Tells the engine that what this node shows changed (a redraw is due), when it is on screen.
    void MarkChanged() const;
    // Sets a field that shows on screen; a change marks the node changed.
    template <class T>
    void Assign(T& field, const T& value) {
        if (field == value) return;
        field = value;
        MarkChanged();
    }

    // Widgets and screens override these; the defaults do nothing.
    virtual void OnCreated() {}
    virtual void OnBecameActive() {}
    virtual void OnStart() {}
    virtual void OnFrame(float /*dt*/) {}
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnBecameInactive() {}
    virtual void OnDestroyed() {}
    // After Instantiate, before OnCreated: repoint members at the copy's own nodes.
    virtual void OnInstantiated(const NodeMap& /*map*/) {}
    // A tap accepted by the engine; the default calls the tap handler and the components.
    virtual void OnTap();
    // After Instantiate, before OnInstantiated: points the copy's control bindings at the copies
    // of their targets. Widgets with bindings extend it (calling the base).
    virtual void RemapBindings(const NodeMap& map) { mTapHandler.Remap(map); }

private:
    friend class Engine;
    friend class Component;
    friend class NodeHandleBase;

    template <class T>
    static void SetCloner(T* node) {
        if constexpr (std::is_copy_constructible_v<T>)
            node->mCloner = [](const Node& n) -> std::unique_ptr<Node> { return std::make_unique<T>(static_cast<const T&>(n)); };
    }
    void AttachNode(std::unique_ptr<Node> child);
    void AttachComponent(std::unique_ptr<Component> component);
    void Visit(const std::function<void(Node*)>& fn, bool includeInactive);
    std::unique_ptr<Node> CloneTree(NodeMap& map) const;

    std::string mName;
    Node* mParent = nullptr;
    Engine* mEngine = nullptr;
    std::vector<std::unique_ptr<Node>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
    std::unique_ptr<Node> (*mCloner)(const Node&) = nullptr;

    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mCreated = false;
    bool mStarted = false;
    bool mPendingDestroy = false;
    bool mIsInterface = false;
    int mRoutineCount = 0;
    uint32_t mHandleSlot = 0;  // 0 until a handle is first made

    Vec2 mLocalPosition{};
    Vec2 mLocalScale{1, 1};
    float mLocalRotation = 0;
    int mSortingOrder = 0;

    Vec2 mAnchorMin{0.5f, 0.5f};
    Vec2 mAnchorMax{0.5f, 0.5f};
    Vec2 mPivot{0.5f, 0.5f};
    Vec2 mAnchoredPosition{};
    Vec2 mSizeDelta{100, 100};

    ControlBinding<Node> mTapHandler;
};
