/*
 * Fits the sign-in buttons to the providers on offer, once, and after instantiation points the
 * node pointers at the copy's own nodes.
 */
#include "account/login_method_field.h"

#include <algorithm>

void LoginMethodField::OnBecameActive() {
    if (mFitted) return;
    mFitted = true;
    // The buttons in their order down the column, each a row of AppleRowHeight.
    float top = 0, dropped = 0;
    for (auto [button, offered] : {std::pair{FacebookLoginButton, FacebookOffered}, std::pair{AppleLoginButton, AppleOffered}}) {
        if (!button) continue;
        if (!offered) {
            button->SetActive(false);
            dropped += AppleRowHeight;
            continue;
        }
        button->SetAnchoredPosition({button->AnchoredPosition().x, -top});
        top += AppleRowHeight;
    }
    // One missing provider gives dropped = 90, so a card 1110 high becomes 1020.
    if (dropped == 0) return;
    for (Node* n : {Field, Bg}) {
        if (!n) continue;
        const Vec2 size = n->SizeDelta();
        n->SetSizeDelta({size.x, std::max(size.y - dropped, 0.0f)});
    }
    // top stays 0 when no button was kept, and the empty column is then hidden.
    if (Field) Field->SetActive(top > 0);
}

void LoginMethodField::OnInstantiated(const NodeMap& map) {
    Bg = map.Remap(Bg);
    Field = map.Remap(Field);
    AppleLoginButton = map.Remap(AppleLoginButton);
    FacebookLoginButton = map.Remap(FacebookLoginButton);
}
