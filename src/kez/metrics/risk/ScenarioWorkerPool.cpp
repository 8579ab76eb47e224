#include "kez/metrics/risk/ScenarioWorkerPool.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace kez {
namespace metrics {

namespace {

class ScenarioWorkerPool {
public:
    ScenarioWorkerPool() : owner_(getpid()) {}
    ScenarioWorkerPool(const ScenarioWorkerPool&) = delete;
    ScenarioWorkerPool& operator=(const ScenarioWorkerPool&) = delete;

    pid_t owner() const { return owner_; }

    void run(int blocks, const std::function<void(int)>& block) {
        Call call(blocks, block);
        std::unique_lock<std::mutex> lock(mutex_);
        grow(static_cast<std::size_t>(blocks - 1));
        calls_.push_back(&call);
        lock.unlock();
        for (int j = 1; j < blocks; ++j) queued_.notify_one();
        lock.lock();
        runBlock(call, 0, lock);
        // Workers busy with other calls (or fewer than asked for) leave blocks to the caller.
        while (call.next < call.blocks) runBlock(call, take(call), lock);
        call.ended.wait(lock, [&call] { return call.running == 0; });
        lock.unlock();
        for (const std::exception_ptr& e : call.errors)
            if (e) std::rethrow_exception(e);
    }

private:
    struct Call {
        Call(int count, const std::function<void(int)>& body)
            : block(&body), blocks(count), running(count), errors(static_cast<std::size_t>(count)) {}
        const std::function<void(int)>* block;
        const int blocks;
        int next = 1; // the first block nobody has taken
        int running;  // blocks not yet ended
        std::vector<std::exception_ptr> errors;
        std::condition_variable ended;
    };

    // Under the lock, with call.next < call.blocks.
    int take(Call& call) {
        const int j = call.next++;
        if (call.next == call.blocks) calls_.erase(std::find(calls_.begin(), calls_.end(), &call));
        return j;
    }

    // Entered and left under the lock, which the block runs without. The caller's Call may end as
    // soon as running reaches 0 and the lock is released: it is notified before that.
    void runBlock(Call& call, int j, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        std::exception_ptr error;
        try {
            (*call.block)(j);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        call.errors[static_cast<std::size_t>(j)] = error;
        if (--call.running == 0) call.ended.notify_one();
    }

    // Under the lock. A thread that cannot be started costs speed only: the caller runs what no
    // worker takes.
    void grow(std::size_t wanted) {
        while (workers_ < wanted) {
            try {
                std::thread(&ScenarioWorkerPool::work, this).detach();
            } catch (const std::system_error&) {
                return;
            }
            ++workers_;
        }
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return !calls_.empty(); });
            Call& call = *calls_.front();
            runBlock(call, take(call), lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Call*> calls_; // calls with blocks nobody has taken, in arrival order
    std::size_t workers_ = 0;
    const pid_t owner_;
};

ScenarioWorkerPool& scenarioWorkerPool() {
    // Never destroyed: its workers wait on it until the process ends.
    static std::atomic<ScenarioWorkerPool*> current{nullptr};
    ScenarioWorkerPool* pool = current.load(std::memory_order_acquire);
    if (pool && pool->owner() == getpid()) return *pool;
    // First use, or first use in a forked child, which has the parent's pool but none of its
    // workers (and perhaps a lock one of them held then): that copy is left alone.
    ScenarioWorkerPool* const fresh = new ScenarioWorkerPool();
    if (current.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh; // another thread of this process set one up first
    return *pool;
}

} // namespace

void runScenarioBlocks(int blocks, const std::function<void(int)>& block) {
    if (blocks <= 0) return;
    if (blocks == 1) {
        block(0);
        return;
    }
    scenarioWorkerPool().run(blocks, block);
}

} // namespace metrics
} // namespace kez
