#pragma once
// The scene tree. Every object on screen is a Node; behaviour is added by subclassing Node or by
// attaching Components. Both receive the lifecycle hooks, always in this order:
//
//   OnCreated         once, when the node is added to the tree (AddChild, Instantiate)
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
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        raw->mName = std::move(name);
        if constexpr (std::is_copy_constructible_v<T>)
            raw->mCloner = [](const Node& n) -> std::unique_ptr<Node> { return std::make_unique<T>(static_cast<const T&>(n)); };
        Attach(std::move(owned));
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
    void SetTapHandler(std::function<void()> handler) { mTapHandler = std::move(handler); }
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

private:
    friend class Engine;
    friend class Component;

    void Attach(std::unique_ptr<Node> child);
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

    Vec2 mLocalPosition{};
    Vec2 mLocalScale{1, 1};
    float mLocalRotation = 0;
    int mSortingOrder = 0;

    Vec2 mAnchorMin{0.5f, 0.5f};
    Vec2 mAnchorMax{0.5f, 0.5f};
    Vec2 mPivot{0.5f, 0.5f};
    Vec2 mAnchoredPosition{};
    Vec2 mSizeDelta{100, 100};

    std::function<void()> mTapHandler;
};
