/*
 * Shows queued chat messages one at a time. Show adds to the queue, and Handle moves the oldest
 * message into data, dresses the bubble for it and parks it beyond its edge. OnFrame then eases it
 * toward _to, which is 0 until _time reaches RestSeconds and the edge after that; once out, it
 * hides the node and calls Handle again.
 */
#include "game/instant_message.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

std::string InstantMessage::EmojiMarkup(int32_t index) {
    return "<sprite=\"EmojiOne\" index=" + std::to_string(index) + ">";
}

// A 300 by 120 strip gives 300 by 100; a negative side counts as 0.
Vec2 InstantMessage::SizeIn(Vec2 strip) {
    return {std::min(BubbleSize.x, std::max(strip.x, 0.0f)), std::min(BubbleSize.y, std::max(strip.y, 0.0f))};
}

void InstantMessage::Show(const std::string& from, const std::string& content, bool bottom, bool slideFromRight,
                          bool isEmoji) {
    _messages.push_back({from, content, bottom, slideFromRight, isEmoji});
    // While a message shows, OnFrame takes the next one; calling Handle here would replace it
    // midway.
    if (!ActiveSelf()) Handle();
}

void InstantMessage::Handle() {
    if (_messages.empty()) return;
    data = std::move(_messages.front());
    _messages.pop_front();

    Msg->SetFontSize(data.isEmoji ? EmojiFontSize : TextFontSize);
    Box->SetActive(!data.isEmoji);
    Msg->SetText(data.IsBottom ? "<b>" + data.From + ":</b> " + data.Content : data.Content);

    const float side = data.SlideFromRight ? 1.0f : 0.0f;
    const float edge = data.IsBottom ? 0.0f : 1.0f;
    Bubble->SetPivot({side, Bubble->Pivot().y});
    Bubble->SetAnchors({side, edge}, {side, edge});
    Bubble->SetAnchoredPosition({data.SlideFromRight ? Width : -Width, data.IsBottom ? BottomY : TopY});

    Bubble->SetSizeDelta(SizeIn(RectSize()));
    _time = 0;
    _to = 0;
    SetActive(true);
}

void InstantMessage::OnFrame(float dt) {
    _time += dt;
    Bubble->SetSizeDelta(SizeIn(RectSize()));  // the strip may have moved (a resize)
    Vec2 p = Bubble->AnchoredPosition();
    // At dt 0.02 this covers 14% of the gap; the clamp stops a slow frame from overshooting the
    // target.
    p.x += (_to - p.x) * std::clamp(7 * dt, 0.0f, 1.0f);
    Bubble->SetAnchoredPosition(p);
    if (GetEngine()) GetEngine()->KeepAwake();  // it moves or counts its rest every frame
    if (_time < RestSeconds) return;
    const bool right = data.SlideFromRight;
    _to = right ? Width : -Width;
    // Easing only nears its target, so 50 units short counts as out: 600 for a Width of 650.
    if ((right && p.x >= Width - 50) || (!right && p.x <= 50 - Width)) {
        SetActive(false);
        if (!_messages.empty()) Handle();
    }
}

void InstantMessage::OnPress(Vec2 point) {
    _lasMousePos = point;
    isMouseDown = true;
}

void InstantMessage::OnRelease(Vec2 point) {
    const float dx = point.x - _lasMousePos.x, dy = point.y - _lasMousePos.y;
    const bool towardEdge = data.SlideFromRight ? point.x > _lasMousePos.x : point.x < _lasMousePos.x;
    // Moving the clock past the rest makes the next OnFrame start the slide out.
    if (isMouseDown && std::sqrt(dx * dx + dy * dy) > SwipeDistance && towardEdge) _time = RestSeconds + 1;
    isMouseDown = false;
}
