// Once the board, its views and its marker pools exist, frames of gliding pieces, growing
// markers, a blinking general and a sliding dock allocate nothing. Counted with a replaced
// global operator new, switched on only around the frames measured.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/game/board_fixture.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class FrameAllocationTest : public BoardFixture {};

TEST_F(FrameAllocationTest, FramesAfterSetupAllocateNothing) {
    Seat(PieceColor::Red);
    Start({MakeMove(7, 2, 7, 6), MakeMove(7, 9, 6, 7)});  // a capture, so that a dock slides
    ASSERT_TRUE(engine().Tap(board->GetPiece(PieceColor::Red, PieceType::Cannon1)));
    board->BlueGeneral->StartCheckEffect();
    RoomData::Move(1, 0, 2, 2, 0, true);
    ASSERT_TRUE(board->GetPiece(PieceColor::Red, PieceType::Horse1)->WillMoving);
    board->MyEatenDock->SetLocalPosition({2, board->MyEatenDock->LocalPosition().y});
    engine().Frame(1.0 / 60);  // the tree's walk order is settled after a change

    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 20; ++i) engine().Frame(1.0 / 60);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_TRUE(board->GetPiece(PieceColor::Red, PieceType::Horse1)->WillMoving) << "still gliding while measured";
    EXPECT_TRUE(board->BlueGeneral->IsChecked());
}

}  // namespace
