/*
 * Fits the panel once, on its first activation, so AppleOffered and the node pointers must be set
 * before then.
 */
#include "account/login_method_field.h"

void LoginMethodField::OnBecameActive() {
    if (mFitted) return;
    mFitted = true;
    if (AppleOffered) return;
    if (AppleLoginButton) AppleLoginButton->SetActive(false);
    for (Node* n : {Field, Bg}) {
        if (!n) continue;
        const Vec2 size = n->SizeDelta();
        n->SetSizeDelta({size.x, size.y - AppleRowHeight});
    }
}

// A copied panel also copies mFitted, so one already shortened is not shortened again.
void LoginMethodField::OnInstantiated(const NodeMap& map) {
    Bg = map.Remap(Bg);
    Field = map.Remap(Field);
    AppleLoginButton = map.Remap(AppleLoginButton);
}
