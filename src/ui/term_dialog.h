#pragma once
// The terms of use, one page per interface language, in a scroll view.
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class TermDialog : public BaseEffectDialog {
public:
    static inline TermDialog* instance = nullptr;
    // The pages' text resources: "terms/<language code>.txt".
    static constexpr const char* Folder = "terms";

    std::vector<Node*> Pages;  // page i in language i of SettingData::Lang
    ScrollView* ScrollRect = nullptr;
    Button* CloseButton = nullptr;
    Button* WebButton = nullptr;

    static const SceneRefs<TermDialog>& Refs();
    std::vector<std::string> BindPages();

    TermDialog() = default;
    TermDialog(const TermDialog&) = delete;
    static TermDialog* Create(Node* parent);

    void OnClose() { Hide(); }
    // The full terms on the web.
    void OnWeb();

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnDestroyed() override;
};
