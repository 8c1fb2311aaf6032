#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "api/json_utils.h"
#include "lobby/paged_dialog.h"
#include "lobby/row_pool.h"
#include "ui/scene_refs.h"

class ContentFadeInEffect;
class MatchHistoryDialog;

// One finished match from the player's side: variant, opponent, result, date, times watched, and
// the button that replays it.
class MatchHistoryRow : public Image {
public:
    MatchHistoryDialog* matchHistoryDialog = nullptr;
    Image* GameType = nullptr;
    Label* GameTypeMark = nullptr;
    RawImage* Locale = nullptr;
    Label* Result = nullptr;
    Label* Username = nullptr;
    Label* Date = nullptr;
    Label* View = nullptr;
    Button* ViewButton = nullptr;
    int32_t matchId = 0;

    static const SceneRefs<MatchHistoryRow>& Refs();

    void Render(const JsonUtils::Json& data);
    // Asks for the match's record and replays it.
    void OnViewButton();

protected:
    void OnInstantiated(const NodeMap& map) override {
        Image::OnInstantiated(map);
        Refs().Remap(*this, map);
    }
};

// The finished matches of one player, 30 a page.
class MatchHistoryDialog : public PagedDialog {
public:
    static inline MatchHistoryDialog* instance = nullptr;

    // The badge of each game type: its colour and its mark.
    struct GameTypeLook {
        Color color;
        const char* mark;
    };

    Label* Title = nullptr;
    Node* Content = nullptr;
    ScrollView* List = nullptr;
    ContentFadeInEffect* ContentFade = nullptr;
    MatchHistoryRow* MatchHistoryRowTemplate = nullptr;
    RowPool<MatchHistoryRow> _rows;
    Label* EmptyText = nullptr;
    Button* CloseButton = nullptr;
    std::array<GameTypeLook, 2> GameType{{{Color::FromRgb(0xB8372B), "\xE8\xB1\xA1"},    // 象
                                          {Color::FromRgb(0x3E5C76), "\xE6\x9A\x97"}}};  // 暗
    float RowHeight = 104;
    Color WinColor = Theme::Success;
    Color LoseColor = Theme::Error;
    Color DrawColor = Theme::Warning;
    // The reply; null when it was not a list.
    JsonUtils::Json data;

    MatchHistoryDialog() : PagedDialog(30) {}

    static const SceneRefs<MatchHistoryDialog>& Refs();
    static MatchHistoryDialog* Create(Node* parent);

    // Asks for the player's matches and opens when they are there (at once from the cache).
    void Show(int32_t userId, const std::string& userName);
    // Opens again as it was left (back from a review): same page, no query.
    using PagedDialog::Show;
    void Render() override;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void OnHistory(const std::string& reply);
};
