#pragma once
#include "platform/engine/node.h"
#include "platform/engine/widgets.h"

// A dialog that slides up from below the screen over a darkening background, and slides
// back down before it hides.
class BaseDialog : public Node {
public:
    float Speed = 8;
    float BgToAlpha = 0.6f;
    float DialogFromY = -500;
    float DialogToY = -6;
    Image* BlackPanel = nullptr;
    Node* Dialog = nullptr;

    Color bgColor;
    Vec2 dialogPos;
    bool _willHide = false;

    BaseDialog() = default;
    BaseDialog(const BaseDialog&) = default;

    // Opens; a dialog that is still closing starts again from below the screen.
    virtual void Show();
    // Starts closing; the dialog deactivates itself when its background has faded.
    virtual void Hide();
    bool IsClosing() const { return _willHide && ActiveSelf(); }

protected:
    void OnBecameActive() override;
    void OnFixedStep(float dt) override;
    void OnInstantiated(const NodeMap& map) override;

private:
    void PlaceClosed();
    void ApplyPose();
};
