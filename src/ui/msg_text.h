#pragma once
#include <string>

#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"

// The toast of the game screen: a line of text that stays a moment, then fades out.
class MsgText : public Node {
public:
    static inline MsgText* instance = nullptr;

    Label* text = nullptr;
    Image* background = nullptr;

    MsgText() = default;

    // Builds the toast under `parent` (inactive until shown).
    static MsgText* Create(Node* parent);

    static void ShowFlashMessage(const std::string& msg, float waitingSecond);
    // Shows `msg` (trimmed) at full opacity for `waitingSecond`, then fades it out over about
    // 25 frames. A toast shown while another is fading restarts with the new text and wait.
    void Show(const std::string& msg, float waitingSecond);

protected:
    void OnCreated() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;

private:
    Routine Fade(float waitingSecond);
    void SetAlpha(float a);

    RoutineId mFade = 0;
};
