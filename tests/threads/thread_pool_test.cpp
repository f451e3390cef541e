/*
 * Runs a thread pool on small functions that share one data pointer. Counting threads take the
 * pool's own lock, and a waiting thread spins on an atomic flag the test sets.
 */
#include "tracer/thread_pool.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

int countOnce(ThreadPool* pool, void* data) {
    pool->lock();
    // The counter is a plain int shared by ten threads, so without the lock increments could be
    // lost.
    ++*static_cast<int*>(data);
    pool->unlock();
    return 0;
}

int waitForRelease(ThreadPool*, void* data) {
    auto* release = static_cast<std::atomic<bool>*>(data);
    while (!release->load()) {
        std::this_thread::yield();
    }
    return 0;
}

}  // namespace

TEST(ThreadPool, NoThreadsCompleteAtOnce) {
    ThreadPool pool;
    EXPECT_TRUE(pool.waitAll(0));
    EXPECT_TRUE(pool.waitAll());
}

TEST(ThreadPool, RunsEveryThreadAndGrowsItsHandleArray) {
    ThreadPool pool;
    int counter = 0;
    EXPECT_EQ(pool.capacity(), 10u);
    for (int t = 0; t < 9; ++t) {
        ASSERT_TRUE(pool.addThread(countOnce, &counter));
    }
    EXPECT_EQ(pool.capacity(), 10u);
    // Ten handles would fit in 10 slots, yet the array grows as the count reaches its capacity.
    ASSERT_TRUE(pool.addThread(countOnce, &counter));  // the 10th doubles the array
    EXPECT_EQ(pool.capacity(), 20u);
    EXPECT_TRUE(pool.waitAll());
    EXPECT_EQ(counter, 10);
    EXPECT_EQ(pool.count(), 0u);
}

TEST(ThreadPool, WaitWithATimeLimitKeepsRunningThreads) {
    ThreadPool pool;
    std::atomic<bool> release{false};
    ASSERT_TRUE(pool.addThread(waitForRelease, &release));
    // The thread cannot end before the flag is set, so this wait must time out.
    EXPECT_FALSE(pool.waitAll(10));
    EXPECT_EQ(pool.count(), 1u);
    release = true;
    EXPECT_TRUE(pool.waitAll(10000));
    EXPECT_EQ(pool.count(), 0u);
}
