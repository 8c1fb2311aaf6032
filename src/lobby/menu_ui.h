#pragma once
#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

// The menu: what a signed-in player sees between games. For now its summary of the player (name,
// picture, flag, hearts, both ratings) and the two variants' match buttons.
class MenuUI : public Node {
public:
    static inline MenuUI* instance = nullptr;

    Label* UserName = nullptr;
    Label* Heart = nullptr;
    Label* Elo = nullptr;
    Label* EloDark = nullptr;
    RawImage* Avatar = nullptr;
    RawImage* Flag = nullptr;
    Button* ChineseChessButton = nullptr;
    Button* DarkChessButton = nullptr;
    Button* SignOutButton = nullptr;
    // The own profile, the options and the rules (the controller wires them to their dialogs).
    Button* ProfileButton = nullptr;
    Button* OptionsButton = nullptr;
    Button* RulesButton = nullptr;

    static const SceneRefs<MenuUI>& Refs();

    MenuUI() = default;
    MenuUI(const MenuUI&) = delete;

    // Builds the menu (active) under `parent`.
    static MenuUI* Create(Node* parent);

    // Shows the signed-in player's name, picture, flag, hearts and ratings (numbers grouped);
    // empty before anyone has signed in.
    void UpdateBasicInfo();

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};
