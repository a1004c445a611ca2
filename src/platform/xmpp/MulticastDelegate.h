#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin::xmpp {

// Several delegates, each called on its own queue, always later (never inside the call that
// invokes them), in the order of the invocations. Delegates are held weakly: one that has gone
// is skipped. Registration may come from another thread than the invocations, hence the lock.
// Calls invoked while a `Batch` is open, on the thread that opened it, reach each queue in one block
// as it closes, still in order: a read of many stanzas costs each queue one hand-off, not one each.
// A batch opened on another thread meanwhile holds nothing: its calls go at once.
template <class Delegate>
class MulticastDelegate {
public:
    using Call = std::function<void(Delegate&)>;

    class Batch {
    public:
        explicit Batch(const MulticastDelegate& delegates)
            : delegates_(delegates), joined_(delegates_.openBatch()) {}
        ~Batch() {
            if (joined_) delegates_.closeBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        const MulticastDelegate& delegates_;
        const bool joined_;
    };

    void addDelegate(const std::weak_ptr<Delegate>& delegate, const std::shared_ptr<DispatchQueue>& queue) {
        std::lock_guard lock(mutex_);
        entries_.push_back({delegate, queue ? queue : DispatchQueue::main()});
    }

    void removeDelegate(const Delegate* delegate) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const Entry& entry) {
            auto strong = entry.delegate.lock();
            return !strong || strong.get() == delegate;
        });
    }

    void removeAllDelegates() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    bool isEmpty() const {
        std::lock_guard lock(mutex_);
        return entries_.empty();
    }

    void invoke(const Call& call) const {
        for (const Entry& entry : snapshot()) {
            Block block = [delegate = entry.delegate, call] {
                if (auto strong = delegate.lock()) call(*strong);
            };
            if (!holdForBatch(entry.queue, block)) entry.queue->async(std::move(block));
        }
    }

    // Asks every delegate, each on its queue, then hands whether any said yes to `completion`
    // on the main queue. With no delegate the answer is no.
    void invokeAsking(const std::function<bool(Delegate&)>& ask, std::function<void(bool)> completion) const {
        // After what the batch holds, as the calls before it would have gone.
        sendBatch();
        const std::vector<Entry> entries = snapshot();
        if (entries.empty()) {
            MainQueue::async([completion] { completion(false); });
            return;
        }
        struct Tally {
            std::mutex mutex;
            size_t remaining;
            bool anyYes = false;
        };
        auto tally = std::make_shared<Tally>();
        tally->remaining = entries.size();
        for (const Entry& entry : entries) {
            entry.queue->async([delegate = entry.delegate, ask, tally, completion] {
                auto strong = delegate.lock();
                const bool yes = strong && ask(*strong);
                std::lock_guard lock(tally->mutex);
                tally->anyYes = tally->anyYes || yes;
                if (--tally->remaining == 0) {
                    MainQueue::async([completion, anyYes = tally->anyYes] { completion(anyYes); });
                }
            });
        }
    }

private:
    struct Entry {
        std::weak_ptr<Delegate> delegate;
        std::shared_ptr<DispatchQueue> queue;
    };

    std::vector<Entry> snapshot() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    bool openBatch() const {
        std::lock_guard lock(mutex_);
        if (batchDepth_ > 0 && batchThread_ != std::this_thread::get_id()) return false;
        if (batchDepth_++ == 0) batchThread_ = std::this_thread::get_id();
        return true;
    }

    void closeBatch() const {
        {
            std::lock_guard lock(mutex_);
            if (--batchDepth_ > 0) return;
        }
        sendBatch();
    }

    bool holdForBatch(const std::shared_ptr<DispatchQueue>& queue, Block& block) const {
        std::lock_guard lock(mutex_);
        if (batchDepth_ == 0 || batchThread_ != std::this_thread::get_id()) return false;
        auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.queue == queue; });
        if (held == held_.end()) held = held_.insert(held_.end(), Held{queue, {}});
        held->blocks.push_back(std::move(block));
        return true;
    }

    void sendBatch() const {
        std::vector<Held> held;
        {
            std::lock_guard lock(mutex_);
            if (batchThread_ != std::this_thread::get_id()) return;
            held = std::exchange(held_, {});
        }
        for (Held& each : held) {
            each.queue->async([blocks = std::move(each.blocks)] {
                for (const Block& block : blocks) block();
            });
        }
    }

    struct Held {
        std::shared_ptr<DispatchQueue> queue;
        std::vector<Block> blocks;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    mutable int batchDepth_ = 0;
    mutable std::thread::id batchThread_;
    mutable std::vector<Held> held_;
};

}  // namespace tovrin::xmpp
