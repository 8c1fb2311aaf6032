/*
 * Builds, moves, copies and lays out the scene tree, and backs the weak handles that outlive its
 * nodes. Parents own their children. Structural changes are made here first and then reported to
 * the engine, which runs the hooks, activity, routines and destruction; a node with no engine just
 * records its state. Positions and sizes are not cached: each query recurses up to the root,
 * interface nodes through anchors and world nodes through local transforms.
 */
#include "platform/engine/node.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

// The slots behind NodeHandle: a node takes one when its first handle is made and frees it when
// destroyed; the generation changes on every free, so an old handle never names a later node.
struct HandleTable {
    struct Slot {
        Node* node = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
};

HandleTable& Handles() {
    static auto* table = new HandleTable;  // never destroyed: nodes may outlive static teardown
    return *table;
}

}  // namespace

// The table index is stored plus one, so that 0 can mean no slot. The first node to get a handle
// takes index 0 and holds slot 1, generation 1; once it is destroyed the generation is 2, and a
// later node that reuses the slot gets handles (1, 2), which the old (1, 1) no longer matches.
NodeHandleBase::NodeHandleBase(const Node* node) {
    if (!node) return;
    Node* n = const_cast<Node*>(node);
    HandleTable& t = Handles();
    if (n->mHandleSlot == 0) {
        uint32_t index;
        if (!t.free.empty()) {
            index = t.free.back();
            t.free.pop_back();
        } else {
            index = static_cast<uint32_t>(t.slots.size());
            t.slots.emplace_back();
        }
        t.slots[index].node = n;
        n->mHandleSlot = index + 1;
    }
    mSlot = n->mHandleSlot;
    mGeneration = t.slots[mSlot - 1].generation;
}

Node* NodeHandleBase::Resolve() const {
    if (mSlot == 0) return nullptr;
    const HandleTable::Slot& s = Handles().slots[mSlot - 1];
    // A node waiting for destruction still exists in memory but already counts as gone here.
    if (s.generation != mGeneration || !s.node || s.node->IsDestroyPending()) return nullptr;
    return s.node;
}

RoutineId Component::StartRoutine(Routine routine) {
    return mNode ? mNode->StartRoutine(std::move(routine)) : 0;
}

// Members left out of the list keep their defaults: no parent, no engine, not created, not active.
// The handle slot must stay 0 as well, or the destructors of original and copy would both free the
// same slot.
Node::Node(const Node& o)
    : mName(o.mName),
      mCloner(o.mCloner),
      mActiveSelf(o.mActiveSelf),
      mLocalPosition(o.mLocalPosition),
      mLocalScale(o.mLocalScale),
      mLocalRotation(o.mLocalRotation),
      mSortingOrder(o.mSortingOrder),
      mAnchorMin(o.mAnchorMin),
      mAnchorMax(o.mAnchorMax),
      mPivot(o.mPivot),
      mAnchoredPosition(o.mAnchoredPosition),
      mSizeDelta(o.mSizeDelta),
      mTapHandler(o.mTapHandler) {}

Node::~Node() {
    if (mHandleSlot == 0) return;
    HandleTable& t = Handles();
    HandleTable::Slot& s = t.slots[mHandleSlot - 1];
    s.node = nullptr;
    ++s.generation;
    t.free.push_back(mHandleSlot - 1);
}

void Node::AttachNode(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    raw->mParent = this;
    // The whole subtree, inactive nodes included, learns its engine and kind before any hook can
    // ask for them.
    raw->Visit([this](Node* n) {
        n->mEngine = mEngine;
        n->mIsInterface = mIsInterface;
    }, true);
    mChildren.push_back(std::move(child));
    // Under a detached parent nothing more happens; the hooks run when the topmost detached node
    // is attached to the tree.
    if (!mEngine) return;
    mEngine->TreeChanged();
    mEngine->CallCreated(raw);
    mEngine->RefreshActivity(raw);
}

void Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->mNode = this;
    mComponents.push_back(std::move(component));
    // A component added late catches up at once on the hooks its node has already had.
    if (mCreated) raw->OnCreated();
    if (mActiveInHierarchy) raw->OnBecameActive();
}

void Node::Visit(const std::function<void(Node*)>& fn, bool includeInactive) {
    // Off the tree no node is active in the hierarchy, so the filter applies only once there is an
    // engine.
    if (!includeInactive && !mActiveInHierarchy && mEngine) return;
    fn(this);
    // Indexing stays valid when fn appends children, where an iterator could dangle.
    for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->Visit(fn, includeInactive);
}

bool Node::SetParent(Node* newParent) {
    // Moving to the present parent reports success and leaves the sibling order alone.
    if (!newParent || !mParent || newParent == mParent || newParent->mEngine != mEngine) return newParent == mParent;
    // A node placed under itself or a descendant would form a cycle that owns itself and hangs off
    // no root.
    for (Node* a = newParent; a; a = a->mParent)
        if (a == this) return false;
    auto& siblings = mParent->mChildren;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy the node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    mParent = newParent;
    const bool iface = newParent->mIsInterface;
    Visit([iface](Node* n) { n->mIsInterface = iface; }, true);
    newParent->mChildren.push_back(std::move(self));
    if (mEngine) {
        mEngine->TreeChanged();
        mEngine->RefreshActivity(this);
    }
    return true;
}

int Node::SiblingIndex() const {
    if (!mParent) return 0;
    const auto& s = mParent->mChildren;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!mParent) return;
    auto& s = mParent->mChildren;
    const int from = SiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (from == to) return;
    // The index is the final position, counted after removal: moving A to 2 in A B C D leaves B C
    // D, then gives B C A D.
    std::unique_ptr<Node> self = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + to, std::move(self));
    if (mEngine) mEngine->TreeChanged();
}

void Node::SetAsLastSibling() {
    if (mParent) SetSiblingIndex(static_cast<int>(mParent->mChildren.size()) - 1);
}

// "Panel/Title" looks up "Panel", then continues at offset 6 with "Title". The first child with a
// matching name is taken at each level, with no return to a later namesake if the rest of the path
// fails.
Node* Node::Find(const std::string& path) const {
    const Node* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Node* next = nullptr;
        for (auto& c : cur->mChildren)
            if (c->mName == part && !c->mPendingDestroy) { next = c.get(); break; }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(cur);
}

// One node or component without a cloner makes the whole copy fail; the part built so far is freed
// by its unique_ptr.
std::unique_ptr<Node> Node::CloneTree(NodeMap& map) const {
    if (!mCloner) return nullptr;
    std::unique_ptr<Node> copy = mCloner(*this);
    map.mMap[this] = copy.get();
    for (auto& c : mComponents) {
        if (!c->mCloner) return nullptr;
        std::unique_ptr<Component> cc = c->mCloner(*c);
        cc->mNode = copy.get();
        // The component's copy constructor carries over the original's node and started flag, so
        // both are set anew; OnStart can then run for the copy.
        cc->mStarted = false;
        copy->mComponents.push_back(std::move(cc));
    }
    for (auto& child : mChildren) {
        if (child->mPendingDestroy) continue;
        std::unique_ptr<Node> cc = child->CloneTree(map);
        if (!cc) return nullptr;
        cc->mParent = copy.get();
        copy->mChildren.push_back(std::move(cc));
    }
    return copy;
}

Node* Node::Instantiate(Node* parent) const {
    if (!parent) return nullptr;
    NodeMap map;
    std::unique_ptr<Node> copy = CloneTree(map);
    if (!copy) {
        EngineLog::Error("Instantiate: '" + mName + "' holds a node or component that cannot be copied");
        return nullptr;
    }
    Node* raw = copy.get();
    // Remapping waits until the whole subtree is cloned, because a pointer may lead to a node
    // copied later. It comes before attaching, so that OnCreated already sees the copy's own
    // targets.
    raw->Visit([&map](Node* n) {
        n->RemapBindings(map);
        n->OnInstantiated(map);
        for (auto& c : n->mComponents) c->OnInstantiated(map);
    }, true);
    parent->AttachNode(std::move(copy));
    return raw;
}

void Node::Destroy() {
    if (!mParent || mPendingDestroy) return;
    if (mEngine) mEngine->RequestDestroy(this);
}

void Node::SetActive(bool active) {
    if (mActiveSelf == active) return;
    // For a detached node the flag is all that changes; it takes effect on attaching.
    mActiveSelf = active;
    if (mEngine) {
        mEngine->TreeChanged();
        mEngine->RefreshActivity(this);
    }
}

RoutineId Node::StartRoutine(Routine routine) {
    if (!mEngine) return 0;
    return mEngine->StartRoutine(this, std::move(routine));
}

void Node::StopRoutine(RoutineId id) {
    if (mEngine) mEngine->StopRoutine(id);
}

void Node::StopAllRoutines() {
    if (mEngine) mEngine->StopRoutinesOf(this);
}

bool Node::IsRoutineRunning(RoutineId id) const { return mEngine && mEngine->IsRoutineRunning(id); }

Vec2 Node::WorldScale() const {
    return mParent ? mParent->WorldScale() * mLocalScale : mLocalScale;
}

float Node::WorldRotation() const { return mParent ? mParent->WorldRotation() + mLocalRotation : mLocalRotation; }

namespace {

// Where an interface node's pivot lies on the canvas, its scale and its unscaled size.
struct Layout {
    Vec2 pivotPos;
    Vec2 scale{1, 1};
    Vec2 size;
    Vec2 pivot;
};

}  // namespace

// Sizes stay unscaled and scale is applied only to offsets. With a parent of 200 x 100, centred
// pivot and scale 2, its lower left corner is (-100, -50); a child with anchors 0..1 and size
// delta (-20, -20) measures 180 x 80, and an anchored position of (10, 0) puts its centred pivot
// 20 units right of the parent's.
static Layout ComputeLayout(const Node* n) {
    if (!n->Parent()) return {n->AnchoredPosition(), n->LocalScale(), n->SizeDelta(), n->Pivot()};
    const Layout p = ComputeLayout(n->Parent());
    const Vec2 parentMin = Vec2{0, 0} - p.pivot * p.size;
    const Vec2 aMin = parentMin + n->AnchorMin() * p.size;
    const Vec2 aMax = parentMin + n->AnchorMax() * p.size;
    const Vec2 size = (aMax - aMin) + n->SizeDelta();
    const Vec2 ref = aMin + (aMax - aMin) * n->Pivot();
    const Vec2 local = ref + n->AnchoredPosition();
    return {p.pivotPos + local * p.scale, p.scale * n->LocalScale(), size, n->Pivot()};
}

Vec2 Node::WorldPosition() const {
    if (mIsInterface) return ComputeLayout(this).pivotPos;
    if (!mParent) return mLocalPosition;
    // The offset is scaled, then rotated, then added to the parent's position; SetWorldPosition
    // undoes these steps in reverse.
    return mParent->WorldPosition() + (mLocalPosition * mParent->WorldScale()).Rotated(mParent->WorldRotation());
}

void Node::SetWorldPosition(Vec2 p) {
    if (mIsInterface) {
        const Vec2 scale = mParent ? mParent->CumulativeScale() : Vec2{1, 1};
        // Shifting by the difference avoids solving for the anchors: under a parent scale of 2, a
        // move from 100 to 140 adds 20 to the anchored position. An axis with scale 0 is left as
        // it was, which avoids a division by zero.
        const Vec2 delta = p - WorldPosition();
        Assign(mAnchoredPosition,
               mAnchoredPosition + Vec2{scale.x ? delta.x / scale.x : 0, scale.y ? delta.y / scale.y : 0});
        return;
    }
    if (!mParent) { Assign(mLocalPosition, p); return; }
    const Vec2 s = mParent->WorldScale();
    const Vec2 local = (p - mParent->WorldPosition()).Rotated(-mParent->WorldRotation());
    Assign(mLocalPosition, {s.x ? local.x / s.x : 0, s.y ? local.y / s.y : 0});
}

Vec2 Node::CumulativeScale() const {
    return mIsInterface ? ComputeLayout(this).scale : WorldScale();
}

void Node::StretchToParent() {
    Assign(mAnchorMin, {0, 0});
    Assign(mAnchorMax, {1, 1});
    Assign(mSizeDelta, {0, 0});
    Assign(mAnchoredPosition, {0, 0});
    Assign(mPivot, {0.5f, 0.5f});
}

void Node::MarkChanged() const {
    // A change on an inactive node needs no redraw; activating it later marks the engine dirty
    // through SetActive.
    if (mEngine && mActiveInHierarchy) mEngine->MarkDirty();
}

Vec2 Node::RectSize() const {
    return mIsInterface ? ComputeLayout(this).size : mSizeDelta;
}

Rect Node::LayoutRect() const {
    Vec2 pos, size, scale;
    if (mIsInterface) {
        const Layout l = ComputeLayout(this);
        pos = l.pivotPos;
        size = l.size;
        scale = l.scale;
    } else {
        pos = WorldPosition();
        size = mSizeDelta;
        scale = WorldScale();
    }
    // A negative scale mirrors the node, but the rectangle must keep a positive size for
    // Rect::Contains to work: width 100 at scale -2 gives 200.
    const float w = size.x * std::abs(scale.x), h = size.y * std::abs(scale.y);
    return {pos.x - mPivot.x * w, pos.y - mPivot.y * h, w, h};
}

bool Node::TakesTaps() const {
    // A handler bound to a member stops counting once its target is gone.
    if (mTapHandler.Live()) return true;
    for (auto& c : mComponents)
        if (c->TakesTaps()) return true;
    return false;
}

void Node::OnTap() {
    mTapHandler(*this);
    // The handler has run by now and may have added components, hence the index and the fresh
    // TakesTaps check for each one.
    for (size_t i = 0; i < mComponents.size(); ++i)
        if (mComponents[i]->TakesTaps()) mComponents[i]->OnTap();
}
