#include "ui/flash_text.h"

#include <cmath>

#include "platform/engine/engine.h"

Label* FlashText::Target() {
    if (!Text) Text = dynamic_cast<Label*>(GetNode());
    return Text;
}

void FlashText::SetVisible(bool visible) {
    Label* label = Target();
    if (!label) return;
    Color c = label->GetColor();
    if (visible == mVisible) {
        // Someone set a new colour while it showed: that is the alpha to come back to.
        if (visible) mShownAlpha = c.a;
        return;
    }
    if (!visible) {
        mShownAlpha = c.a;
        label->SetColor(c.WithAlpha(0));
    } else {
        label->SetColor(c.WithAlpha(mShownAlpha));
    }
    mVisible = visible;
}

void FlashText::SetBlinking(bool on) {
    mBlinking = on;
    _time = 0;
    SetVisible(true);
}

void FlashText::OnBecameActive() {
    _time = 0;
    SetVisible(true);
}

void FlashText::OnFrame(float dt) {
    if (!mBlinking) return;
    // Blinks by frame time: the frames between the blinks must come.
    if (Engine* engine = GetNode()->GetEngine()) engine->KeepAwake();
    _time += 2 * dt;
    SetVisible(static_cast<long long>(std::floor(_time)) % 2 == 0);
}

void FlashText::OnBecameInactive() { SetVisible(true); }
