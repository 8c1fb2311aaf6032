#pragma once
#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

// The menu: what a signed-in player sees between games. The player's summary (name, picture,
// flag, hearts, both ratings) with the way to the own profile and to more hearts, one match
// button per variant (MatchButtons), and the doors to the lobby's dialogs.
class MenuUI : public Node {
public:
    static inline MenuUI* instance = nullptr;

    Label* UserName = nullptr;
    Label* Heart = nullptr;
    Label* Elo = nullptr;
    Label* EloDark = nullptr;
    RawImage* Avatar = nullptr;
    RawImage* Flag = nullptr;
    Button* HeartButton = nullptr;
    Button* ChineseChessButton = nullptr;
    Button* DarkChessButton = nullptr;
    Button* SignOutButton = nullptr;
    Button* GoodMatchButton = nullptr;
    Button* RankingButton = nullptr;
    Button* FriendButton = nullptr;
    Button* MatchHistoryButton = nullptr;
    Button* GiftButton = nullptr;
    // The own profile, the options and the rules (the controller wires them to their dialogs, and
    // the picture to the profile).
    Button* ProfileButton = nullptr;
    Button* OptionsButton = nullptr;
    Button* RulesButton = nullptr;

    // The dialogs the menu opens, the controller's (set when the scene is built); opening one is
    // activating it, which starts its loading.
    Node* GoodMatchDialog = nullptr;
    Node* RankingDialog = nullptr;
    Node* FriendDialog = nullptr;
    Node* MatchHistoryDialog = nullptr;
    Node* GiftDialog = nullptr;
    Node* PurchaseHeartDialog = nullptr;

    static const SceneRefs<MenuUI>& Refs();

    MenuUI() = default;
    MenuUI(const MenuUI&) = delete;

    // Builds the menu (active) under `parent` with every control wired.
    static MenuUI* Create(Node* parent);

    // Shows the signed-in player's name, picture, flag, hearts and ratings (numbers grouped);
    // empty before anyone has signed in.
    void UpdateBasicInfo();

    // The controls.
    void OnGoodMatchButton();
    void OnRankingButton();
    void OnFriendButton();
    void OnMatchHistoryButton();
    void OnGiftButton();
    void OnHeartButton();

    // Shows a dialog in front: its own Show when it has one, else it is activated and raised.
    static void Open(Node* dialog);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};
