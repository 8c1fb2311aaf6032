/*
 * Judges a layout by the rectangles its nodes cover in the window. ActiveControls collects the
 * nodes, and InsideAndApart compares each rectangle with the area, the window and the nodes after
 * it. Faults are gathered in one text, so a failure reports them together, and an empty text means
 * success.
 */
#include "tests/kit/layout_check.h"

#include <sstream>

#include "platform/engine/widgets.h"
#include "ui/scene_probe.h"

namespace kit {

namespace {

// Half a pixel for rounding: edges that meet do not overlap.
constexpr float kSlack = 0.5f;

// Each side may stick out by the slack: in an area ending at x = 750, a right edge at 750.5 still
// counts as inside.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.XMax() <= outer.XMax() + kSlack &&
           inner.YMax() <= outer.YMax() + kSlack;
}

// One gap on either axis is enough. If a ends at x = 100, b may start at 99.5, but at 99 they
// overlap unless they are apart vertically.
bool Apart(const Rect& a, const Rect& b) {
    return a.XMax() <= b.x + kSlack || b.XMax() <= a.x + kSlack || a.YMax() <= b.y + kSlack || b.YMax() <= a.y + kSlack;
}

std::string Describe(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "]";
    return s.str();
}

}  // namespace

std::vector<Node*> ActiveControls(Node* root) {
    std::vector<Node*> controls;
    if (!root) return controls;
    for (Node* n : root->FindAll<Node>(false))
        if (dynamic_cast<Button*>(n) || dynamic_cast<Toggle*>(n) || dynamic_cast<InputField*>(n)) controls.push_back(n);
    return controls;
}

::testing::AssertionResult InsideAndApart(Engine& engine, const std::vector<Node*>& nodes, const Node* area) {
    const Rect window{0, 0, static_cast<float>(engine.ScreenWidth()), static_cast<float>(engine.ScreenHeight())};
    const Rect place = area ? SceneProbe::WindowRect(engine, area) : window;
    std::ostringstream faults;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Rect r = SceneProbe::WindowRect(engine, nodes[i]);
        const std::string name = SceneProbe::PathOf(nodes[i]);
        if (!Inside(r, place) || !Inside(r, window))
            faults << "\n  " << name << " " << Describe(r) << " leaves " << (area ? SceneProbe::PathOf(area) : "the window")
                   << " " << Describe(place);
        // Starts after i, so each pair is compared once and no node with itself.
        for (size_t j = i + 1; j < nodes.size(); ++j)
            if (!Apart(r, SceneProbe::WindowRect(engine, nodes[j])))
                faults << "\n  " << name << " overlaps " << SceneProbe::PathOf(nodes[j]);
    }
    const std::string text = faults.str();
    if (text.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << engine.ScreenWidth() << " x " << engine.ScreenHeight() << ":" << text;
}

}  // namespace kit
