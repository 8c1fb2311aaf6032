#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Where slow work (password hashing) runs, away from the game thread.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void Run(std::function<void()> job) = 0;
};

// On the caller's thread, at once (tests, fuzzing).
class InlineWork : public WorkQueue {
public:
    void Run(std::function<void()> job) override { job(); }
};

// One worker thread; jobs still queued at destruction are dropped, the running one finishes.
class ThreadWork : public WorkQueue {
public:
    ThreadWork() : mThread([this] { Loop(); }) {}
    ~ThreadWork() override {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    void Run(std::function<void()> job) override {
        {
            std::lock_guard lock(mMutex);
            mJobs.push_back(std::move(job));
        }
        mWake.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mMutex);
                mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
                if (mStop) return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        }
    }
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mStop = false;
    std::thread mThread;
};
