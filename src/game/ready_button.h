#pragma once
// The ready button with its countdown: each time it shows it counts from ReadySecondTimeOut down
// to 0 once a second, and then stays at 0 (the client does nothing more about it).
#include <cstdint>

#include "platform/engine/widgets.h"

class ReadyButton : public Button {
public:
    Label* Text = nullptr;  // the seconds left
    int32_t time = 0;
    float deltaTime = 0;

    ReadyButton() = default;
    ReadyButton(const ReadyButton&) = default;

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap& map) override { Text = map.Remap(Text); }
};
