/*
 * Keeps the page counters for list dialogs and turns them into a range of records. A dialog calls
 * FirstPage when its data arrives, and its Render draws PageSize records from PageStart, then
 * calls ShowPaging.
 */
#include "lobby/paged_dialog.h"

#include <algorithm>
#include <string>

void PagedDialog::OnNextButton() {
    if (currentPage >= totalPage) return;
    ++currentPage;
    Render();
}

void PagedDialog::OnPreviousButton() {
    if (currentPage <= 1) return;
    --currentPage;
    Render();
}

void PagedDialog::FirstPage(size_t count) {
    const size_t per = static_cast<size_t>(std::max<int32_t>(recordPerPage, 1));
    currentPage = 1;
    // Rounds up: 41 records at 20 a page give (41 + 19) / 20 = 3 pages, and none still give 1.
    totalPage = static_cast<int32_t>(std::max<size_t>((count + per - 1) / per, 1));
}

size_t PagedDialog::PageStart() const {
    return static_cast<size_t>(std::max(currentPage - 1, 0)) * static_cast<size_t>(std::max<int32_t>(recordPerPage, 0));
}

size_t PagedDialog::PageSize(size_t count) const {
    const size_t start = PageStart();
    // The test comes first because the unsigned subtraction would wrap. Page 3 of 45 records at 20
    // starts at 40 and holds 5.
    return start >= count ? 0 : std::min(count - start, static_cast<size_t>(std::max<int32_t>(recordPerPage, 0)));
}

void PagedDialog::ShowPaging() {
    PageStatus->SetText(std::to_string(currentPage) + "/" + std::to_string(totalPage));
    PreviousButton->SetInteractable(currentPage > 1);
    NextButton->SetInteractable(currentPage < totalPage);
}

void PagedDialog::OnInstantiated(const NodeMap& map) {
    BaseEffectDialog::OnInstantiated(map);
    NextButton = map.Remap(NextButton);
    PreviousButton = map.Remap(PreviousButton);
    PageStatus = map.Remap(PageStatus);
}
