#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/base_effect_dialog.h"
#include "ui/theme.h"

// A fade-in dialog that shows a list a page at a time: the page counters and the paging
// controls, shared by the ranking, the followed players and the match history.
class PagedDialog : public BaseEffectDialog {
public:
    Button* NextButton = nullptr;
    Button* PreviousButton = nullptr;
    Label* PageStatus = nullptr;

    int32_t recordCount = 0;  // rows shown on the page
    int32_t currentPage = 1;
    int32_t totalPage = 1;
    int32_t recordPerPage;

    explicit PagedDialog(int32_t perPage) : recordPerPage(perPage) {}
    PagedDialog(const PagedDialog&) = default;

    // One page on, or back, when there is one; then the page is drawn.
    void OnNextButton();
    void OnPreviousButton();
    virtual void Render() {}

protected:
    // Page 1 of count / recordPerPage rounded up, at least 1.
    void FirstPage(size_t count);
    // The position of the current page's first record, and how many records the page holds.
    size_t PageStart() const;
    size_t PageSize(size_t count) const;
    // "current/total"; Previous usable past the first page, Next before the last.
    void ShowPaging();
    void OnInstantiated(const NodeMap& map) override;
};
