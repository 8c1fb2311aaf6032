#pragma once
// The chat input of the game screen: a free text, one of the prepared phrases or an emoji. Each
// is sent as one chat message and echoed at once in the sender's bubble; the dialog then closes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "ui/base_dialog.h"
#include "ui/scene_refs.h"

class ChatDialog : public BaseDialog {
public:
    // Longest text sent, in UTF-16 code units.
    static constexpr size_t MaxChars = 100;
    // The prepared phrases (language keys) and the number of emoji buttons.
    static const std::vector<std::string>& Phrases();
    static constexpr int EmojiCount = 16;

    ::InputField* InputField = nullptr;

    ChatDialog() = default;
    ChatDialog(const ChatDialog&) = default;

    static const SceneRefs<ChatDialog>& Refs() {
        static const SceneRefs<ChatDialog> refs{{"Dialog/InputField", &ChatDialog::InputField}};
        return refs;
    }
    // Builds the dialog (inactive) under `parent`, every control wired.
    static ChatDialog* Create(Node* parent);

    void OnTextSend();
    void OnTextTemplate(Label* label);
    // An emoji button: its name is the emoji's index.
    void OnEmoji(Button& button);

    // The text as sent: trimmed, cut to MaxChars UTF-16 code units; empty sends nothing.
    static std::string Prepare(const std::string& text);

protected:
    void OnInstantiated(const NodeMap& map) override {
        BaseDialog::OnInstantiated(map);
        Refs().Remap(*this, map);
    }

private:
    // Sends and echoes one message; false when there was nothing to send.
    bool Send(int32_t type, int32_t emoji, const std::string& content);
};
