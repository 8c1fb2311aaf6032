/*
 * Shows one rules page out of two parallel lists, one per variant, both indexed by interface
 * language. BindPages fills them from the node tree and has to run before a tab or an activation
 * reaches ShowPage, which hides the pages of both lists before it shows the one wanted.
 */
#include "ui/rule_dialog.h"

#include "core/setting_data.h"

const SceneRefs<RuleDialog>& RuleDialog::Refs() {
    static const SceneRefs<RuleDialog> refs{
        {"Panel/Scroll", &RuleDialog::ScrollRect},
        {"Panel/Tabs/Xiangqi", &RuleDialog::XiangqiTab},
        {"Panel/Tabs/Jieqi", &RuleDialog::JieqiTab},
        {"Panel/Close", &RuleDialog::CloseButton},
    };
    return refs;
}

std::vector<std::string> RuleDialog::BindPages() {
    std::vector<std::string> missing;
    XiangqiRule.clear();
    JieqiRule.clear();
    for (const std::string& code : SettingData::Lang) {
        for (auto [list, prefix] : {std::pair{&XiangqiRule, "Xiangqi_"}, std::pair{&JieqiRule, "Jieqi_"}}) {
            const std::string path = "Panel/Scroll/Content/" + std::string(prefix) + code;
            Node* page = Find(path);
            if (!page) missing.push_back(path);
            // A page that is not found is stored as null, so that position i stays language i in
            // both lists.
            list->push_back(page);
        }
    }
    return missing;
}

void RuleDialog::OnCreated() { instance = this; }

void RuleDialog::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void RuleDialog::OnStart() { XiangqiTab->SetIsOn(true); }

void RuleDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    // The language may have changed since the tab was chosen: show the page of the one in use.
    if (JieqiTab->IsOn()) ShowPage(JieqiRule);
    else if (XiangqiTab->IsOn()) ShowPage(XiangqiRule);
}

void RuleDialog::OnXiangqi(bool on) {
    if (on) ShowPage(XiangqiRule);
}

void RuleDialog::OnJieqi(bool on) {
    if (on) ShowPage(JieqiRule);
}

void RuleDialog::ShowPage(std::vector<Node*>& pages) {
    for (auto* list : {&XiangqiRule, &JieqiRule})
        for (Node* page : *list) page->SetActive(false);
    // A language beyond the list falls back to page 0; a negative one turns into a huge number in
    // the cast and falls back as well.
    const size_t index = static_cast<size_t>(SettingData::Language) < pages.size() ? SettingData::Language : 0;
    Node* page = pages[index];
    page->SetActive(true);
    Node* content = ScrollRect->Content();
    // The content takes this page's height, so the scroll range fits it and not the page shown
    // before.
    content->SetSizeDelta({0, page->SizeDelta().y});
    ScrollRect->SetVerticalPosition(1);
}

Node* RuleDialog::ShownPage() const {
    for (auto* list : {&XiangqiRule, &JieqiRule})
        for (Node* page : *list)
            if (page->ActiveSelf()) return page;
    return nullptr;
}
