// The password workers: a bounded wait, so a flood is refused instead of queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "server/core/work_queue.h"

namespace {

TEST(ThreadWork, RefusesJobsPastItsWaitingRoomAndRunsTheRest) {
    ThreadWork work(1, 1);
    std::promise<void> release, started, last;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> ran{0};
    ASSERT_TRUE(work.Run([&] {
        started.set_value();
        gate.wait();
        ++ran;
    }));
    started.get_future().wait();  // the one worker is busy
    EXPECT_TRUE(work.Run([&] {
        ++ran;
        last.set_value();
    }));  // waits
    EXPECT_FALSE(work.Run([&] { ran += 100; }));  // no room
    release.set_value();
    ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(ran, 2);
}

}  // namespace
