/*
 * Finds nodes by slash-separated path, describes what they show and taps them through the engine's
 * own hit test and touch calls. Callers use window coordinates, with y counted down from the top,
 * while the engine's screen counts y up from the bottom; WindowRect and WindowToScreen convert
 * between them. TapCentre first works out why a node could not be tapped and hands over to TapAt
 * only when the touch would land on the node or an ancestor of it.
 */
#include "ui/scene_probe.h"

#include <vector>

#include "platform/engine/rich_text.h"
#include "platform/engine/widgets.h"

namespace SceneProbe {

namespace {

// Empty parts are kept, so "A//B" gives three parts and an empty path gives one empty part. The
// result therefore holds at least one part, which Find relies on when it reads the first. The
// parts are views into `path` and live no longer than its text.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Counts the characters of UTF-8 text (continuation bytes skipped).
size_t CountCharacters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A node counts as within itself.
bool IsWithin(const Node* node, const Node* ancestor) {
    for (const Node* a = node; a; a = a->Parent())
        if (a == ancestor) return true;
    return false;
}

bool IsControl(const Node* n) {
    return dynamic_cast<const Button*>(n) || dynamic_cast<const Toggle*>(n) || dynamic_cast<const InputField*>(n);
}

// The top-most interface node at a screen point that stops touches.
const Node* TopBlocker(const Engine& engine, Vec2 screenPoint) {
    const Vec2 p = engine.ScreenToCanvas(screenPoint);
    const std::vector<Node*> ui = engine.InterfaceDrawOrder();
    // Walks the draw order backwards, because the node drawn last lies on top.
    for (auto it = ui.rbegin(); it != ui.rend(); ++it)
        if ((*it)->BlocksTouches() && (*it)->LayoutRect().Contains(p)) return *it;
    return nullptr;
}

}  // namespace

Node* Find(Engine& engine, std::string_view path) {
    const std::vector<std::string_view> parts = SplitPath(path);
    // The first part has to name one of the two roots; with another name the node stays null and
    // the loop below does not run.
    Node* node = parts[0] == "Canvas" ? engine.Canvas() : parts[0] == "World" ? engine.World() : nullptr;
    for (size_t i = 1; node && i < parts.size(); ++i) {
        if (parts[i].empty()) return nullptr;
        Node* first = nullptr;
        Node* active = nullptr;
        // Siblings may share a name: the first active one wins, and the first of that name is
        // taken when none is active. The choice is final at each level, so a later part missing
        // under it gives null even if a sibling of the same name has it.
        for (size_t c = 0; c < node->ChildCount() && !active; ++c) {
            Node* child = node->Child(c);
            if (child->Name() != parts[i]) continue;
            if (!first) first = child;
            if (child->ActiveInHierarchy()) active = child;
        }
        node = active ? active : first;
    }
    return node;
}

std::string PathOf(const Node* node) {
    if (!node) return {};
    std::string path = node->Name();
    for (const Node* a = node->Parent(); a; a = a->Parent()) path = a->Name() + "/" + path;
    return path;
}

Rect WindowRect(Engine& engine, const Node* node) {
    const Rect r = node->LayoutRect();
    Rect s;
    if (node->IsInterface()) {
        // Interface rectangles are in canvas units and need only the scale; world rectangles go
        // through the camera by two opposite corners.
        const float k = engine.CanvasScale();
        s = {r.x * k, r.y * k, r.width * k, r.height * k};
    } else {
        const Vec2 a = engine.MainCamera().WorldToScreen({r.x, r.y});
        const Vec2 b = engine.MainCamera().WorldToScreen({r.XMax(), r.YMax()});
        s = {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    // Flips the rectangle to count from the top: in a window 720 high, one that spans y 100 to 150
    // starts at 720 - 150 = 570.
    return {s.x, engine.ScreenHeight() - s.YMax(), s.width, s.height};
}

Vec2 WindowToScreen(const Engine& engine, Vec2 window) {
    return {window.x, engine.ScreenHeight() - window.y};
}

const char* Kind(const Node* node) {
    // Most derived first: a toggle and a button are images too.
    if (dynamic_cast<const Button*>(node)) return "Button";
    if (dynamic_cast<const Toggle*>(node)) return "Toggle";
    if (dynamic_cast<const InputField*>(node)) return "InputField";
    if (dynamic_cast<const ScrollView*>(node)) return "ScrollView";
    if (dynamic_cast<const RawImage*>(node)) return "RawImage";
    if (dynamic_cast<const Image*>(node)) return "Image";
    if (dynamic_cast<const Label*>(node)) return "Label";
    if (dynamic_cast<const ToggleGroup*>(node)) return "ToggleGroup";
    return "Node";
}

std::string DisplayedText(const Node* node) {
    if (auto* label = dynamic_cast<const Label*>(node)) return PlainText(label->Text());
    if (auto* field = dynamic_cast<const InputField*>(node)) {
        if (!field->Password()) return field->Text();
        // One bullet per character and not per byte, so a letter stored in two bytes adds a single
        // bullet.
        std::string dots;
        for (size_t i = CountCharacters(field->Text()); i > 0; --i) dots += "\u2022";
        return dots;
    }
    if (dynamic_cast<const Button*>(node) || dynamic_cast<const Toggle*>(node)) {
        // Returns in the first turn, so the first label found speaks for the control; without a
        // label the text is empty.
        for (Label* label : const_cast<Node*>(node)->FindAll<Label>(false)) return PlainText(label->Text());
    }
    return {};
}

bool Interactable(const Node* node) {
    if (!IsControl(node)) return node->TakesTaps();
    if (auto* b = dynamic_cast<const Button*>(node)) return b->Interactable();
    if (auto* t = dynamic_cast<const Toggle*>(node)) return t->Interactable();
    // Buttons and toggles have returned by now, so of the kinds IsControl accepts only an input
    // field is left and the cast holds.
    return static_cast<const InputField*>(node)->Interactable();
}

// `ok` tells that the touch was sent, not that it met something: a tap on an empty spot gives ok
// with a null hit. Points on the window's edge still count as inside.
TapResult TapAt(Engine& engine, Vec2 windowPoint, int pointerId) {
    TapResult r;
    if (windowPoint.x < 0 || windowPoint.y < 0 || windowPoint.x > engine.ScreenWidth() ||
        windowPoint.y > engine.ScreenHeight()) {
        r.why = "outside the window";
        return r;
    }
    const Vec2 p = WindowToScreen(engine, windowPoint);
    r.hit = engine.HitTest(p);
    // Named before the touch: what it does may rename the node or destroy it.
    if (r.hit) r.hitPath = PathOf(r.hit);
    engine.TouchDown(pointerId, p);
    engine.TouchUp(pointerId);
    r.ok = true;
    return r;
}

TapResult TapCentre(Engine& engine, Node* node, int pointerId) {
    TapResult r;
    if (!node) {
        r.why = "no such node";
        return r;
    }
    if (!node->ActiveInHierarchy()) {
        r.why = "not active";
        return r;
    }
    const Rect rect = WindowRect(engine, node);
    const Vec2 centre = rect.Center();
    if (centre.x < 0 || centre.y < 0 || centre.x > engine.ScreenWidth() || centre.y > engine.ScreenHeight()) {
        r.why = "off screen";
        return r;
    }
    // Tested before any touch is sent, so a tap that would land on something else has no effect.
    r.hit = engine.HitTest(WindowToScreen(engine, centre));
    if (!r.hit) {
        // Nothing answered at the centre. The node's own state is looked at first, and a cover is
        // named only for a node that does take taps.
        if (!node->TakesTaps()) r.why = IsControl(node) && !Interactable(node) ? "not interactable" : "takes no taps";
        else if (const Node* cover = TopBlocker(engine, WindowToScreen(engine, centre))) r.why = "covered by " + PathOf(cover);
        else r.why = "not reachable at its centre";
        return r;
    }
    // A hit on an ancestor is accepted, as when a button answers for the label inside it. A hit on
    // a child of the node is reported as a cover.
    if (!IsWithin(node, r.hit)) {
        r.why = "covered by " + PathOf(r.hit);
        return r;
    }
    return TapAt(engine, centre, pointerId);
}

}  // namespace SceneProbe
