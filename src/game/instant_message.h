#pragma once
// A chat bubble with its own queue: a message slides in from its screen edge, rests four seconds,
// slides back out, and then the next queued message follows. A swipe toward the bubble's edge
// sends it out early. The node itself is "the bubble": active exactly while a message shows; its
// rectangle is the strip the bubble rests in (flush with the strip's edge, as large as the strip
// allows up to BubbleSize), so that the screen's arrangement alone says where a bubble may stand.
#include <cstddef>
#include <deque>
#include <string>

#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

class InstantMessage : public Node {
public:
    struct Message {
        std::string From;
        std::string Content;
        bool IsBottom = false;        // anchored at the bottom, the sender's name in front
        bool SlideFromRight = false;  // enters from and leaves to the right edge
        bool isEmoji = false;         // large glyph, no background
    };

    static constexpr int EmojiFontSize = 60;
    static constexpr int TextFontSize = 24;
    static constexpr float RestSeconds = 4;
    static constexpr float SwipeDistance = 100;
    static constexpr Vec2 BubbleSize{470, 100};

    Node* Bubble = nullptr;
    Image* Box = nullptr;
    Label* Msg = nullptr;
    float Width = 650;
    float TopY = 0;
    float BottomY = 125;
    Message data;

    static const SceneRefs<InstantMessage>& Refs() {
        static const SceneRefs<InstantMessage> refs{{"Bubble", &InstantMessage::Bubble},
                                                    {"Bubble/Box", &InstantMessage::Box},
                                                    {"Bubble/Msg", &InstantMessage::Msg}};
        return refs;
    }

    // Queues one message; shows it at once when nothing is showing.
    void Show(const std::string& from, const std::string& content, bool bottom, bool slideFromRight, bool isEmoji);
    // Takes the oldest queued message and starts showing it.
    void Handle();
    // A press on the bubble and its release, in screen units.
    void OnPress(Vec2 point);
    void OnRelease(Vec2 point);

    size_t Queued() const { return _messages.size(); }
    float Time() const { return _time; }
    float Target() const { return _to; }

    // The bubble's size in a strip of `strip` (its rectangle's size).
    static Vec2 SizeIn(Vec2 strip);

    // The rich text of emoji number `index`.
    static std::string EmojiMarkup(int32_t index);

protected:
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }

private:
    float _time = 0;
    float _to = 0;
    bool isMouseDown = false;
    Vec2 _lasMousePos;
    std::deque<Message> _messages;
};
