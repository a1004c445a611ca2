#pragma once

#include "platform/net/Reachability.h"

namespace tovrin::net {

// The system's reachability through Qt's network information, where the system offers a backend,
// loaded off the main thread at the first monitor started. Until it has reported, and without one,
// every host counts as reachable, so that no request is refused on a guess. Loopback hosts are
// always reachable.
class NetworkInformationReachability : public Reachability {
public:
    using Reachability::Reachability;
    ~NetworkInformationReachability() override;

    // Loads Qt's network information on its thread now, ahead of the first monitor's start.
    static void prepare();

    NetworkStatus currentReachabilityStatus() const override;
    bool startNotifier() override;
    void stopNotifier() override;

private:
    bool isLoopbackHost() const;
};

}  // namespace tovrin::net
