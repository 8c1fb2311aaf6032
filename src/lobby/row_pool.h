#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/node.h"
#include "ui/canvas_group.h"

// The rows of a list: one template row, which is also the first row, and copies of it made the
// first time a page needs them and reused for every later page (a page never destroys or builds
// rows). Row i is named after the template with its index ("FriendRow0", "FriendRow1", ...) and
// stands i row pitches below the top of the list's content.
template <class Row>
class RowPool {
public:
    // `baseName` + "0" is the template's name. `pitch` is a row's height plus the gap below it.
    void Init(Row* templ, std::string baseName, float rowHeight, float pitch) {
        mBase = std::move(baseName);
        mHeight = rowHeight;
        mPitch = pitch;
        mRows.clear();
        templ->SetName(mBase + "0");
        Place(templ, 0);
        mRows.push_back(templ);
    }
    // Row i, made (inactive) when needed; nullptr before Init or when a copy cannot be made.
    Row* At(size_t i) {
        if (mRows.empty()) return nullptr;
        while (mRows.size() <= i) {
            Row* copy = CopyTemplate();
            if (!copy) return nullptr;
            copy->SetActive(false);
            copy->SetName(mBase + std::to_string(mRows.size()));
            Place(copy, mRows.size());
            mRows.push_back(copy);
        }
        return mRows[i];
    }
    // Rows from `first` on are hidden.
    void HideFrom(size_t first) {
        for (size_t i = first; i < mRows.size(); ++i) mRows[i]->SetActive(false);
    }
    // The rows made so far, the template first.
    const std::vector<Row*>& All() const { return mRows; }
    size_t Made() const { return mRows.size(); }
    Row* operator[](size_t i) const { return mRows[i]; }

private:
    // A list that fades in has its rows' colours faded by a group above them: the copy is made
    // at full strength, so that it keeps the template's own colours, and then faded with the rest.
    Row* CopyTemplate() {
        Row* templ = mRows.front();
        std::vector<std::pair<CanvasGroup*, float>> faded;
        for (Node* n = templ->Parent(); n; n = n->Parent())
            if (auto* group = n->GetComponent<CanvasGroup>(); group && group->Alpha() < 1) {
                faded.emplace_back(group, group->Alpha());
                group->SetAlpha(1);
            }
        Row* copy = templ->template Instantiate<Row>(templ->Parent());
        for (auto it = faded.rbegin(); it != faded.rend(); ++it) it->first->SetAlpha(it->second);
        return copy;
    }
    void Place(Row* row, size_t i) const {
        row->SetAnchors({0, 1}, {1, 1});
        row->SetPivot({0.5f, 1});
        row->SetAnchoredPosition({0, -static_cast<float>(i) * mPitch});
        row->SetSizeDelta({0, mHeight});
    }
    std::vector<Row*> mRows;
    std::string mBase;
    float mHeight = 100, mPitch = 100;
};
