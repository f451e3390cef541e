/*
 * Starts worker threads and waits for them, with `running` as the link between the two. addThread
 * counts a thread in, the thread counts itself out once its function returns, and waitAll sleeps
 * until none is left, then joins the handles.
 */
#include "tracer/thread_pool.h"

#include <chrono>
#include <system_error>

void ThreadPool::lock() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (mutex.try_lock()) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    mutex.lock();
}

ThreadPool::ThreadPool() { handles.reserve(handleCapacity); }

ThreadPool::~ThreadPool() { waitAll(); }

bool ThreadPool::addThread(ThreadFunction function, void* data) {
    const unsigned int before = count();
    {
        // Counted before the start: a thread that ended at once would otherwise take the unsigned
        // count below zero.
        std::lock_guard<std::mutex> guard(mutex);
        ++running;
    }
    try {
        handles.emplace_back([this, function, data] {
            function(this, data);
            std::lock_guard<std::mutex> guard(mutex);
            --running;
            finished.notify_all();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(mutex);
        --running;
        return false;
    }
    // The tenth thread (before = 9) raises the capacity from 10 to 20, leaving room for the next
    // handle.
    if (before + 1 >= handleCapacity) {
        handleCapacity *= 2;
        handles.reserve(handleCapacity);
    }
    return true;
}

bool ThreadPool::waitAll(std::optional<int> limitMilliseconds) {
    {
        std::unique_lock<std::mutex> guard(mutex);
        auto allEnded = [this] { return running == 0; };
        if (limitMilliseconds) {
            const auto limit = std::chrono::milliseconds(*limitMilliseconds);
            if (!finished.wait_for(guard, limit, allEnded)) {
                // The handles stay, so a later waitAll can still join them.
                return false;
            }
        } else {
            finished.wait(guard, allEnded);
        }
    }
    for (std::thread& handle : handles) {
        handle.join();  // already ended: returns at once
    }
    handles.clear();
    return true;
}
