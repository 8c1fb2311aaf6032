/*
 * Counts a shown button down to zero, one second at a time, and updates its label at each change.
 */
#include "game/ready_button.h"

#include <string>

#include "platform/engine/engine.h"
#include "protocol/c.h"

void ReadyButton::OnBecameActive() {
    time = C::ReadySecondTimeOut;
    deltaTime = 0;
    if (Text) Text->SetText(std::to_string(time));
}

void ReadyButton::OnFrame(float dt) {
    // Returning before KeepAwake lets the window rest once the count is over.
    if (time <= 0) return;
    // A resting window would skip the frames this counts.
    if (GetEngine()) GetEngine()->KeepAwake();
    deltaTime += dt;
    if (deltaTime < 1) return;
    time -= 1;
    deltaTime = 0;
    if (Text) Text->SetText(std::to_string(time));
}
