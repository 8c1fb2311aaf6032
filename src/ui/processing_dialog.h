#pragma once
#include <string>

#include "platform/engine/widgets.h"

// A modal busy panel with one line explaining the long operation under way.
class ProcessingDialog : public Node {
public:
    static inline ProcessingDialog* instance = nullptr;

    Label* Msg = nullptr;

    ProcessingDialog() = default;

    // Builds the panel under `parent` (inactive until shown).
    static ProcessingDialog* Create(Node* parent);

    // `text` is already translated.
    void Show(const std::string& text);
    void Hide();
    // Whether the busy panel is up (the back key waits while it is).
    static bool IsShowing() { return instance && instance->ActiveInHierarchy(); }

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};
