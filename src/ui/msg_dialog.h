#pragma once
#include <functional>
#include <string>

#include "ui/base_effect_dialog.h"

// The one message dialog: a message under a title, with Yes and No or a single OK.
class MsgDialog : public BaseEffectDialog {
public:
    static inline MsgDialog* instance = nullptr;

    Label* title = nullptr;
    Label* content = nullptr;
    Button* yes = nullptr;
    Button* no = nullptr;
    Button* ok = nullptr;
    std::function<void(bool)> _callback;

    MsgDialog() = default;

    // Builds the dialog with its default layout under `parent` (inactive until shown).
    static MsgDialog* Create(Node* parent);

    // Shows `msg` under `title` (both already translated). A confirmation gets Yes and No
    // and calls `callback` with the answer; a new message replaces the one shown, and its
    // callback replaces the earlier one, which is then never called.
    static void ShowMessage(const std::string& msg, const std::string& title, bool isConfirm,
                            std::function<void(bool)> callback = nullptr);
    using BaseEffectDialog::Show;
    void Show(const std::string& msg, const std::string& titleText, bool isConfirm, std::function<void(bool)> callback);

    void OnYes();
    void OnNo();

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void Answer(bool answer);
};
