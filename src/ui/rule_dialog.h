#pragma once
// The rules of both variants written out for players, one page per interface language, shown in
// a scroll view with a tab per variant.
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class RuleDialog : public BaseEffectDialog {
public:
    static inline RuleDialog* instance = nullptr;
    // The pages' text resources: "rules/<variant>/<language code>.txt".
    static constexpr const char* XiangqiFolder = "rules/xiangqi";
    static constexpr const char* JieqiFolder = "rules/dark";

    // Page i is written in language i of SettingData::Lang.
    std::vector<Node*> XiangqiRule;
    std::vector<Node*> JieqiRule;
    ScrollView* ScrollRect = nullptr;
    Toggle* XiangqiTab = nullptr;
    Toggle* JieqiTab = nullptr;
    Button* CloseButton = nullptr;

    static const SceneRefs<RuleDialog>& Refs();
    // The page paths that hold no page (the page lists are not in Refs()).
    std::vector<std::string> BindPages();

    RuleDialog() = default;
    RuleDialog(const RuleDialog&) = delete;

    // Builds the dialog (inactive) under `parent`, with the pages read from the assets.
    static RuleDialog* Create(Node* parent);

    void OnXiangqi(bool on);
    void OnJieqi(bool on);
    void OnClose() { Hide(); }

    // The page shown now (nullptr before the first tab).
    Node* ShownPage() const;

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void ShowPage(std::vector<Node*>& pages);
};
