/*
 * Turns lengths and rectangles into node placement. The rectangle functions are pure arithmetic,
 * Arrange applies a table of boxes to nodes, and a component repeats that pass when the window
 * changes size. The component asks the screen's table function for fresh boxes from the screen's
 * current rectangle, applies those of the engine's form factor, then calls the follow-up.
 * Rearrange looks the component up on the same node, so it does nothing on a screen that never
 * went through ArrangeOnResize.
 */
#include "ui/arrangement.h"

#include <algorithm>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/node.h"

namespace Ui {

namespace {

// Lengths along the axis, in order: fixed parts as given, growing parts sharing the rest.
std::vector<float> Lengths(float total, std::initializer_list<Part> parts, float gap) {
    float fixed = 0, shares = 0;
    for (const Part& p : parts) {
        fixed += p.length;
        shares += p.grow;
    }
    // Guards the empty list: size() is unsigned, so size() - 1 would wrap to a huge number of
    // gaps.
    if (parts.size() > 1) fixed += gap * static_cast<float>(parts.size() - 1);
    const float rest = std::max(total - fixed, 0.0f);
    std::vector<float> out;
    out.reserve(parts.size());
    // With total 100, gap 10 and parts Fixed(30), Grow(1), Grow(2), gaps and fixed lengths take
    // 50, and the other 50 is split into about 16.7 and 33.3.
    for (const Part& p : parts) out.push_back(p.length + (shares > 0 ? rest * p.grow / shares : 0));
    return out;
}

// Runs a screen's table now and on every resize.
class Arranger : public Component {
public:
    Arranger(std::function<Arrangement(Vec2)> t, std::function<void()> a) : table(std::move(t)), after(std::move(a)) {}
    Arranger(const Arranger&) = delete;
    std::function<Arrangement(Vec2)> table;
    std::function<void()> after;

    void Run() {
        Node* screen = GetNode();
        const Engine* engine = screen ? screen->GetEngine() : nullptr;
        if (!engine || !table) return;
        Arrange(table(screen->RectSize()), engine->Landscape());
        if (after) after();
    }

protected:
    void OnCreated() override {
        GetNode()->GetEngine()->OnResize(GetNode(), [this] { Run(); });
        Run();
    }
};

}  // namespace

std::vector<Rect> Column(const Rect& area, std::initializer_list<Part> parts, float gap) {
    std::vector<Rect> out;
    float top = area.YMax();
    for (float h : Lengths(area.height, parts, gap)) {
        // y grows upward, so a part's origin is its lower edge: in an area from 0 to 100 a first
        // part of 30 gets y = 70.
        out.push_back({area.x, top - h, area.width, h});
        top -= h + gap;
    }
    return out;
}

std::vector<Rect> Row(const Rect& area, std::initializer_list<Part> parts, float gap) {
    std::vector<Rect> out;
    float left = area.x;
    for (float w : Lengths(area.width, parts, gap)) {
        out.push_back({left, area.y, w, area.height});
        left += w + gap;
    }
    return out;
}

Rect Inset(const Rect& area, float inset) { return Inset(area, inset, inset); }

Rect Inset(const Rect& area, float x, float y) {
    return {area.x + x, area.y + y, std::max(area.width - 2 * x, 0.0f), std::max(area.height - 2 * y, 0.0f)};
}

Rect Centred(const Rect& area, Vec2 size) {
    const float w = std::min(size.x, area.width), h = std::min(size.y, area.height);
    const Vec2 c = area.Center();
    return {c.x - w / 2, c.y - h / 2, w, h};
}

Rect Fitted(const Rect& area, float aspect) {
    if (aspect <= 0 || area.height <= 0) return Centred(area, {0, 0});
    // An area of 200 x 100 with aspect 1.5 is limited by its height: the width becomes 150 and the
    // height 100.
    const float w = std::min(area.width, area.height * aspect);
    return Centred(area, {w, w / aspect});
}

Box BoxOf(const Rect& r) { return {{0, 0}, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height}}; }

Rect ScaledAbout(const Rect& r, Vec2 centre, float scale) {
    return {centre.x + (r.x - centre.x) * scale, centre.y + (r.y - centre.y) * scale, r.width * scale, r.height * scale};
}

void Arrange(const Arrangement& table, bool landscape) {
    for (const Slot& s : table) {
        if (!s.member) continue;
        Place(s.member, landscape ? s.landscape : s.portrait);
        const float k = landscape ? s.landscapeScale : s.portraitScale;
        // Set even when the scale is 1, so that a scale left from the other form factor is undone.
        s.member->SetLocalScale({k, k});
    }
}

void ArrangeOnResize(Node* screen, std::function<Arrangement(Vec2 size)> table, std::function<void()> after) {
    // A screen already in the tree arranges at once (the component's creation), a detached one
    // when it is attached.
    if (screen) screen->AddComponent<Arranger>(std::move(table), std::move(after));
}

void Rearrange(Node* screen) {
    if (Arranger* a = screen ? screen->GetComponent<Arranger>() : nullptr) a->Run();
}

}  // namespace Ui
