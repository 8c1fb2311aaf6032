#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Where slow work (password hashing) runs, away from the game thread.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    // False when the job is refused (too much waiting already); it is then never run.
    virtual bool Run(std::function<void()> job) = 0;
};

// On the caller's thread, at once (tests, fuzzing).
class InlineWork : public WorkQueue {
public:
    bool Run(std::function<void()> job) override {
        job();
        return true;
    }
};

// A few worker threads and a bounded wait: a flood of jobs is refused rather than queued, so
// the ones taken start soon. Jobs still waiting at destruction are dropped, running ones finish.
class ThreadWork : public WorkQueue {
public:
    ThreadWork(int threads, size_t maxWaiting) : mMaxWaiting(maxWaiting) {
        for (int i = 0; i < std::max(threads, 1); ++i) mThreads.emplace_back([this] { Loop(); });
    }
    ~ThreadWork() override {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        for (auto& t : mThreads) t.join();
    }
    bool Run(std::function<void()> job) override {
        {
            std::lock_guard lock(mMutex);
            if (mJobs.size() >= mMaxWaiting + mIdle) return false;
            mJobs.push_back(std::move(job));
        }
        mWake.notify_one();
        return true;
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mMutex);
                ++mIdle;
                mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
                --mIdle;
                if (mStop) return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        }
    }
    const size_t mMaxWaiting;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    // Threads waiting for a job: a job handed to one of them does not wait.
    size_t mIdle = 0;
    bool mStop = false;
    std::vector<std::thread> mThreads;
};
