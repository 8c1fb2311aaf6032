#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/json_utils.h"
#include "lobby/friend_data.h"
#include "lobby/lobby_data.h"
#include "lobby/paged_dialog.h"
#include "lobby/row_pool.h"
#include "ui/scene_refs.h"

class ContentFadeInEffect;
class FriendDialog;

// A player in one of the dialog's lists: picture, flag, name and online mark. The row itself is
// the button that opens the player's profile.
class FriendListRow : public Button {
public:
    FriendDialog* friendDialog = nullptr;
    RawImage* Avatar = nullptr;
    RawImage* Locale = nullptr;
    Label* UserName = nullptr;
    Image* Status = nullptr;
    int32_t userId = 0;
};

// A followed player, with the unfollow button.
class FriendRow : public FriendListRow {
public:
    Button* DeleteButton = nullptr;

    static const SceneRefs<FriendRow>& Refs();

    void Render(const FriendModel& model);
    void UpdateOnlineStatus();
    void OnRowClickButton();
    // Unfollows at once, without asking.
    void OnDeleteButton();

protected:
    void OnInstantiated(const NodeMap& map) override {
        FriendListRow::OnInstantiated(map);
        Refs().Remap(*this, map);
    }
};

// A player found by the search; the online mark is the one the search answered.
class FindFriendRow : public FriendListRow {
public:
    static const SceneRefs<FindFriendRow>& Refs();

    void Render(const JsonUtils::Json& data);
    void OnRowClick();

protected:
    void OnInstantiated(const NodeMap& map) override {
        FriendListRow::OnInstantiated(map);
        Refs().Remap(*this, map);
    }
};

// The search tab: players found by part of their name, all on one list.
class FriendFindFriendDialog : public Node {
public:
    FriendDialog* friendDialog = nullptr;
    Node* Content = nullptr;
    ScrollView* List = nullptr;
    float RowHeight = 110;
    ::InputField* InputField = nullptr;
    Button* FindButton = nullptr;
    Node* DisplayField = nullptr;
    Label* NoResult = nullptr;
    Label* Hint = nullptr;
    FindFriendRow* FindFriendRowTemplate = nullptr;
    RowPool<FindFriendRow> _rows;
    // Every answer of the run, by the name searched.
    std::map<std::string, std::string> memCache;

    static const SceneRefs<FriendFindFriendDialog>& Refs();

    void OnFindButton();
    void Render(const std::string& s);

protected:
    void OnBecameActive() override;
};

// The players the signed-in player follows, 20 a page, after bringing the local list up to the
// server's version; a second tab searches players by name.
class FriendDialog : public PagedDialog, public IOnlineStatusChanged {
public:
    static inline FriendDialog* instance = nullptr;
    static constexpr int32_t FollowingTab = 0;
    static constexpr int32_t SearchTab = 2;

    FriendFindFriendDialog* FindField = nullptr;
    Node* Panel = nullptr;
    Node* Bg = nullptr;
    ScrollView* List = nullptr;  // the list area
    Node* Content = nullptr;
    Node* Pager = nullptr;
    ContentFadeInEffect* ContentFade = nullptr;
    Button* CloseButton = nullptr;
    float RowHeight = 110;
    std::vector<Button*> Tabs;
    FriendRow* FriendRowTemplate = nullptr;
    RowPool<FriendRow> _rows;
    Label* EmptyText = nullptr;
    Color OnlineColor = Theme::Success;
    Color OfflineColor = Color::FromRgb(0x6E5E4E);
    int32_t currentTab = 0;
    // The followed players being shown; nothing on the search tab.
    std::optional<std::vector<FriendModel>> data;

    FriendDialog() : PagedDialog(20) {}

    static const SceneRefs<FriendDialog>& Refs();
    static FriendDialog* Create(Node* parent);

    // Syncs the local list, then draws the first tab.
    void UpdateData();
    void OnTab(int32_t tabIndex);
    void Render() override;
    void OnOnlineStatusChanged() override;

protected:
    // Opening (Show) registers for online marks and runs UpdateData.
    void OnCreated() override;
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;
};
