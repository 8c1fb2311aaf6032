#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/json_utils.h"
#include "lobby/row_pool.h"
#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class ContentFadeInEffect;
class OnPlayingRow;

// The matches of other players in three tabs: being played now (joined as a spectator), recent
// and best (replayed on the game screen), twenty a page. Rows are copies of one template, made
// when a page first needs them and reused for every page and tab after.
class GoodMatchDialog : public BaseEffectDialog {
public:
    static inline GoodMatchDialog* instance = nullptr;
    static constexpr int32_t LiveTab = 0, RecentTab = 1, BestTab = 2;

    ::ContentFadeInEffect* ContentFadeInEffect = nullptr;
    Node* Panel = nullptr;
    Node* Bg = nullptr;
    Node* Content = nullptr;
    ScrollView* List = nullptr;
    float RowHeight = 132;
    std::array<Button*, 3> Tabs{};
    Button* NextButton = nullptr;
    Button* PreviousButton = nullptr;
    Label* PageStatus = nullptr;
    ::OnPlayingRow* OnPlayingRow = nullptr;  // the template row, also the first row
    Label* EmptyText = nullptr;
    Toggle* Xiangqi = nullptr;
    Toggle* Jieqi = nullptr;
    Button* CloseButton = nullptr;

    int32_t recordCount = 0;
    int32_t currentPage = 1;
    int32_t totalPage = 1;
    int32_t recordPerPage = 20;
    int32_t currentTab = 0;
    uint8_t currentGameType = 0;
    JsonUtils::Json data = JsonUtils::Json::array();
    int32_t sessionLevel = 0;

    static const SceneRefs<GoodMatchDialog>& Refs();

    GoodMatchDialog() = default;
    GoodMatchDialog(const GoodMatchDialog&) = delete;

    // Builds the dialog (inactive) under `parent` with every control wired.
    static GoodMatchDialog* Create(Node* parent);

    void OnTab(int32_t tabIndex);
    void OnXiangqi(bool val);
    void OnJieqi(bool val);
    void OnNextButton();
    void OnPreviousButton();
    void Render(bool isBestMatch);

    // The rows made so far, the template first.
    const std::vector<::OnPlayingRow*>& Rows() const { return _rows.All(); }

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnDestroyed() override;

private:
    void OnLiveReply(const std::string& reply);
    void OnFinishedReply(const std::string& reply);
    void FirstPage();
    RowPool<::OnPlayingRow> _rows;
};
