#pragma once
// Keeps a label in the current language. Attach it to a Label node: on its first
// activation it registers with the language manager, takes the label's own text
// (trimmed) as its key when Key is empty, and translates the label; after that every
// language switch re-translates it, active or not, until it is destroyed.
// A label activated before the manager exists waits for it: the manager registers and
// translates the waiting labels when it is created (and a manager that goes away hands its
// labels back to the waiting list for the next one).
// On an input field it keeps the placeholder translated instead.
#include <string>
#include <vector>

#include "platform/engine/node.h"
#include "platform/engine/widgets.h"

class Localization : public Component {
public:
    Localization() = default;
    explicit Localization(std::string key, bool replaceBreakLine = false)
        : Key(std::move(key)), ReplaceBreakLine(replaceBreakLine) {}
    // A copy (an instantiated screen) starts unregistered, for its own label.
    Localization(const Localization& other) : Key(other.Key), ReplaceBreakLine(other.ReplaceBreakLine) {}
    Localization& operator=(const Localization&) = delete;
    ~Localization() override;

    // The table key; empty means the label's design-time text.
    std::string Key;
    // Turn backslash-"n" pairs of the translation into line breaks.
    bool ReplaceBreakLine = false;

    // The label it controls; nullptr before the first activation, or when the node is
    // not a label (which is then left alone).
    Label* Text() const { return mText; }

    // Labels activated while no language manager existed, in activation order.
    static const std::vector<Localization*>& Waiting() { return sWaiting; }
    // Forgets the waiting labels (between tests).
    static void ForgetWaiting() { sWaiting.clear(); }

    // Re-translates the label.
    void OnLanguageChanged();

protected:
    void OnBecameActive() override;
    void OnDestroyed() override;

private:
    friend class LanguageManager;
    void Unregister();

    static inline std::vector<Localization*> sWaiting;

    Label* mText = nullptr;
    InputField* mField = nullptr;
    bool mInitialized = false;
    bool mRegistered = false;
    bool mWaiting = false;
};
