#pragma once
#include "platform/engine/node.h"
#include "platform/engine/widgets.h"

// Blinks a label: visible for 0.5 s, hidden for 0.5 s, starting visible. Hiding clears the
// label's alpha; the label's own alpha comes back whenever it shows.
class FlashText : public Component {
public:
    // The label that blinks; the component's own node when it is a label and this is unset.
    Label* Text = nullptr;
    float _time = 0;

    // Blinking off leaves the label steadily visible.
    void SetBlinking(bool on);
    bool Blinking() const { return mBlinking; }
    bool Visible() const { return mVisible; }

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnBecameInactive() override;
    void OnInstantiated(const NodeMap& map) override { Text = map.Remap(Text); }

private:
    Label* Target();
    void SetVisible(bool visible);

    bool mBlinking = true;
    bool mVisible = true;
    float mShownAlpha = 1;
};
