#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/json_utils.h"
#include "lobby/lobby_data.h"
#include "lobby/paged_dialog.h"
#include "lobby/row_pool.h"
#include "ui/scene_refs.h"

class ContentFadeInEffect;
class RankingDialog;

// One player of a leaderboard page: rank or medal, picture, flag, name, title, value, online mark.
// The row itself is the button that opens the player's profile.
class RankingRow : public Button {
public:
    RankingDialog* rankingDialog = nullptr;
    Label* Rank = nullptr;
    Label* UserName = nullptr;
    Label* Value = nullptr;
    Label* Subtitle = nullptr;
    Image* Medal = nullptr;
    Label* MedalNumber = nullptr;
    Image* Status = nullptr;
    RawImage* Avatar = nullptr;
    RawImage* Flag = nullptr;
    JsonUtils::Json _data;

    static const SceneRefs<RankingRow>& Refs();

    // `index` is the record's place in the whole board, from 0.
    void Render(int32_t tabIndex, size_t index, const JsonUtils::Json& data, bool isTovik);
    void UpdateOnlineStatus();
    void OnRowClick();
    int32_t UserId() const { return JsonUtils::GetInt(_data, "id"); }

protected:
    void OnInstantiated(const NodeMap& map) override {
        Button::OnInstantiated(map);
        Refs().Remap(*this, map);
    }
};

// Three leaderboards of either variant, 20 players a page, medals for the first three.
class RankingDialog : public PagedDialog, public IOnlineStatusChanged {
public:
    static inline RankingDialog* instance = nullptr;
    // The board of each tab, and what the value column shows there.
    static constexpr std::array<const char*, 3> BoardNames{"trending", "pro", "master"};

    Node* Panel = nullptr;
    Node* Bg = nullptr;
    Node* Content = nullptr;
    ScrollView* List = nullptr;
    Label* EmptyText = nullptr;
    Button* CloseButton = nullptr;
    Toggle* Xiangqi = nullptr;
    Toggle* Jieqi = nullptr;
    std::vector<Button*> Tabs;
    ContentFadeInEffect* ContentFade = nullptr;
    // Medal pictures of ranks 1, 2 and 3.
    std::array<std::string, 3> Medals{"medal/1", "medal/2", "medal/3"};
    RankingRow* RankingRowTemplate = nullptr;
    RowPool<RankingRow> Rows;
    float RowHeight = 120;
    Color OnlineColor = Theme::Success;
    Color OfflineColor = Color::FromRgb(0x6E5E4E);

    bool isTovik = false;
    std::string boardName = "trending";
    JsonUtils::Json data = JsonUtils::Json::array();
    int32_t currentTab = 0;

    RankingDialog() : PagedDialog(20) {}

    static const SceneRefs<RankingDialog>& Refs();
    // Builds the dialog under `parent`, inactive.
    static RankingDialog* Create(Node* parent);

    void OnTab(int32_t tabIndex);
    void OnXiangqi(bool val);
    void OnJieqi(bool val);
    void LoadData();
    void Render() override;
    void OnOnlineStatusChanged() override;

protected:
    // Opening (Show) draws the first board of the variant chosen last.
    void OnCreated() override;
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;

private:
    void OnRanking(const std::string& reply);
    void ShowVariant();
};
