/*
 * Builds the chat dialog and turns its three kinds of input into messages. Typed text and phrases
 * pass through Prepare, while an emoji is identified by the name of its button; all of them end in
 * Send. Send passes the message to GameSender, then shows it locally in the player's own bubble,
 * or in the viewers' bubble when the user holds no seat. Create wires every control before the
 * dialog joins its parent.
 */
#include "game/chat_dialog.h"

#include "game/game_ui.h"
#include "i18n/language_utils.h"
#include "protocol/game_sender.h"
#include "rules/room_data.h"
#include "ui/audio_manager.h"
#include "ui/common_utils.h"
#include "ui/ui_kit.h"

namespace {

// Plain ASCII blanks, independent of the locale. Bytes of a multi-byte UTF-8 character are 0x80 or
// above and never match, so trimming cannot split one.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes of the longest prefix of `s` that holds at most `units` UTF-16 code units, never cutting
// a character.
size_t PrefixOfUtf16Units(const std::string& s, size_t units) {
    size_t i = 0, used = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 110xxxxx is 2 bytes, 1110xxxx 3 and 11110xxx 4. Any
        // other byte from 0x80 up counts as one byte, so the loop always advances.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const size_t cost = len == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
        // Stops before a character that does not fit whole. With 99 of 100 units used, an emoji
        // costing 2 is left out and the result stays at 99; a sequence cut off by the end of the
        // string is dropped too.
        if (used + cost > units || i + len > s.size()) break;
        used += cost;
        i += len;
    }
    return i;
}

}  // namespace

const std::vector<std::string>& ChatDialog::Phrases() {
    static const std::vector<std::string> phrases{TextKey("Hello!"),   TextKey("Good luck!"),   TextKey("Nice move!"),
                                                  TextKey("Hurry up!"), TextKey("Well played!"), TextKey("Thank you!")};
    return phrases;
}

std::string ChatDialog::Prepare(const std::string& text) {
    // The kept text is the range from b up to but not including e. Text of blanks alone ends with
    // b equal to e and gives an empty string.
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    const std::string trimmed = text.substr(b, e - b);
    // Cut after trimming, so leading blanks use up none of the limit.
    return trimmed.substr(0, PrefixOfUtf16Units(trimmed, MaxChars));
}

bool ChatDialog::Send(int32_t type, int32_t emoji, const std::string& content) {
    GameSender::SendChat(static_cast<uint8_t>(type), emoji, content);
    // Type 0 is an emoji, shown through its markup; for type 1 the content itself is shown.
    const bool isEmoji = type == 0;
    const std::string shown = isEmoji ? InstantMessage::EmojiMarkup(emoji) : content;
    // Without a game screen there is no bubble to fill, but the message has been sent and the
    // sound still plays.
    if (GameUI* ui = GameUI::instance) {
        if (const auto me = RoomData::GetMyInfo())
            ui->Me->InstantMessage->Show(me->Name, shown, false, false, isEmoji);
        else
            ui->ViewerMessage->Show(LanguageUtils::L("Viewer"), shown, false, true, isEmoji);
    }
    AudioManager::Play(AudioListing::NewMessage);
    return true;
}

void ChatDialog::OnTextSend() {
    const std::string text = Prepare(InputField->Text());
    // Blank input leaves both the field and the dialog as they are.
    if (text.empty()) return;
    Send(1, 0, text);
    InputField->SetText("");
    Hide();
}

void ChatDialog::OnTextTemplate(Label* label) {
    // A button without a label counts as empty text and sends nothing.
    const std::string text = label ? Prepare(label->Text()) : std::string();
    if (text.empty()) return;
    Send(1, 0, text);
    Hide();
}

void ChatDialog::OnEmoji(Button& button) {
    Send(0, CommonUtils::ParseInt(button.Name()), "");
    Hide();
}

ChatDialog* ChatDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<ChatDialog>("ChatDialog");
    ChatDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    // A transparent button over the whole area, so a tap outside the dialog closes it.
    auto* black = Ui::Button(d, "BlackPanel", "", Ui::Fill(), Ui::ButtonStyle::Quiet);
    black->SetColor(Color::FromRgb(0x000000, 0.0f));
    // The state colours are transparent too, so pressing it shows nothing.
    black->SetStateColors(Color::FromRgb(0x000000, 0.0f), Color::FromRgb(0x000000, 0.0f));
    black->SetCornerRadius(0);
    black->SetOnClick(d, &ChatDialog::Hide);

    constexpr float kHeight = 640;
    auto* dialog = Ui::Panel(d, "Dialog", {{0, 0}, {1, 0}, {0.5f, 0}, {0, -500}, {-2 * Theme::SpaceS, kHeight}});
    Ui::Label(dialog, "Title", "Chat", Ui::Top(Theme::SpaceM, 50), Ui::TextStyle::Heading);

    // Free text and its send button.
    const float rowY = kHeight / 2 - 130;
    // Positions count from the dialog's centre: the field spans -340 to 180 and the send button
    // 190 to 350.
    auto* input = Ui::Input(dialog, "InputField", "Enter message", Ui::At(-80, rowY, 520, Theme::InputHeight));
    input->SetCharacterLimit(static_cast<int>(MaxChars));
    input->SetOnSubmit([d](const std::string&) { d->OnTextSend(); });
    auto* send = Ui::Button(dialog, "Send", "Send", Ui::At(270, rowY, 160, Theme::InputHeight));
    send->SetOnClick(d, &ChatDialog::OnTextSend);

    // The phrases, two columns.
    const auto& phrases = Phrases();
    // Even indices go left and odd ones right, with a new row every two. Phrase 3 lands at x 172,
    // y 190 - 105 - 80 = 5.
    for (size_t i = 0; i < phrases.size(); ++i) {
        const float x = i % 2 == 0 ? -172.0f : 172.0f;
        const float y = rowY - 105 - static_cast<float>(i / 2) * 80;
        auto* b = Ui::Button(dialog, "Phrase" + std::to_string(i), phrases[i], Ui::At(x, y, 332, 68),
                             Ui::ButtonStyle::Secondary);
        if (Label* text = Ui::ButtonLabel(b)) text->SetFontSize(Theme::FontSmall + 2);
        b->SetOnClick([d](Button& pressed) { d->OnTextTemplate(Ui::ButtonLabel(&pressed)); });
    }

    // The emoji: buttons named by their sprite index.
    auto* grid = dialog->AddChild<Node>("Emoji");
    Ui::Place(grid, Ui::Bottom(Theme::SpaceM, 170, Theme::SpaceM));
    // Two rows of eight, so index 9 is at x -214, y -42. Everything from 8 up shares the second
    // row, so a count above 16 needs another row here.
    for (int i = 0; i < EmojiCount; ++i) {
        const float x = -300.0f + static_cast<float>(i % 8) * 86;
        const float y = i < 8 ? 42.0f : -42.0f;
        auto* b = Ui::Button(grid, std::to_string(i), "", Ui::At(x, y, 78, 78), Ui::ButtonStyle::Quiet);
        if (Label* text = Ui::ButtonLabel(b)) {
            text->SetText(InstantMessage::EmojiMarkup(i));
            text->SetFontSize(52);
        }
        b->SetOnClick([d](Button& pressed) { d->OnEmoji(pressed); });
    }

    // These two are set by hand because Refs lists only the input field, which Bind fills and
    // OnTextSend reads.
    d->BlackPanel = black;
    d->Dialog = dialog;
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}
