#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace tovrin {

// Which member's session runs: it changes at every session start and sign-out, so that work begun
// for one member can tell it must not go on for another. The member session advances it; one per
// container; main thread only.
class SessionGeneration : public std::enable_shared_from_this<SessionGeneration> {
public:
    using Stamp = quint64;

    // Ends its observation when the last copy goes.
    using Observation = std::shared_ptr<std::function<void()>>;

    Stamp current() const { return current_; }
    bool isCurrent(Stamp stamp) const { return stamp == current_; }
    // Tells the observers before it returns, so nothing of the ended session acts after it.
    void advance();
    // What must go with the session that ends (its banners): called at every advance while the
    // observation is held.
    Observation observeAdvance(std::function<void()> ended);

    // The work of the session `stamp` names, doing nothing under any other: a retry kept by a banner
    // never acts for the member who signed in after.
    template <class Work>
    auto bind(Stamp stamp, Work work) const {
        return [self = shared_from_this(), stamp, work = std::move(work)](const auto&... value) {
            if (self->isCurrent(stamp)) work(value...);
        };
    }

private:
    Stamp current_ = 0;
    std::vector<std::weak_ptr<std::function<void()>>> observers_;
};

inline void SessionGeneration::advance() {
    ++current_;
    std::vector<Observation> held;
    for (const auto& observer : observers_)
        if (auto kept = observer.lock()) held.push_back(std::move(kept));
    observers_.assign(held.begin(), held.end());
    for (const Observation& observer : held) (*observer)();
}

inline SessionGeneration::Observation SessionGeneration::observeAdvance(std::function<void()> ended) {
    auto observation = std::make_shared<std::function<void()>>(std::move(ended));
    observers_.push_back(observation);
    return observation;
}

}  // namespace tovrin
