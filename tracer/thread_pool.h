#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Starts worker threads, owns the one mutex that guards the render's pixel cursor, and waits
// for the workers with or without a time limit.
class ThreadPool {
public:
    // A worker: called with the pool and one opaque data pointer; its result is not read.
    using ThreadFunction = int (*)(ThreadPool* pool, void* data);

    ThreadPool();
    // Waits for threads still running: they use the pool's mutex until they end.
    virtual ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts one thread running function(this, data). False, with nothing changed, when the
    // thread cannot be started. The handle array doubles when count + 1 reaches capacity.
    bool addThread(ThreadFunction function, void* data);
    // Waits until every started thread has ended (then releases them and returns true) or
    // until the time limit has passed (false, threads kept). No limit waits as long as it takes.
    bool waitAll(std::optional<int> limitMilliseconds = std::nullopt);

    // Spins briefly before sleeping: a run of pixels is held for well under a microsecond, far
    // less than a sleep and wake-up in the kernel costs the waiting worker.
    void lock();
    void unlock() { mutex.unlock(); }

    unsigned int count() const { return static_cast<unsigned int>(handles.size()); }
    unsigned int capacity() const { return handleCapacity; }

private:
    std::mutex mutex;
    std::condition_variable finished;  // signalled, under mutex, as each thread ends
    unsigned int running = 0;          // started and not yet ended; guarded by mutex
    unsigned int handleCapacity = 10;
    std::vector<std::thread> handles;
};
