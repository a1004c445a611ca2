#include "platform/net/NetworkInformationReachability.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QThread>
#include <functional>
#include <map>
#include <optional>

namespace tovrin::net {

namespace {

struct NetworkState {
    QNetworkInformation::Reachability reachability;
    QNetworkInformation::TransportMedium transportMedium;
};

// Qt's network information lives on a thread of its own: loading its backend scans Qt's plugins,
// loads them and asks the system, tens of milliseconds the main thread spent at every first sign-in.
// The main thread keeps what it last reported; until then, as without a backend, it knows nothing.
// Its members but the thread's own are the main thread's.
class SystemNetwork {
public:
    static SystemNetwork& shared() {
        // Never deleted: Qt's instance may report until the application object goes.
        static auto* network = new SystemNetwork();
        return *network;
    }

    const std::optional<NetworkState>& state() const { return state_; }

    // Once per process, at the first monitor started.
    void load() {
        if (context_) return;
        thread_.setObjectName(QStringLiteral("NetworkInformation"));
        context_ = new QObject();
        context_->moveToThread(&thread_);
        thread_.start();
        // Qt's clean-up of its instance, added as the instance is made, is called before this one.
        qAddPostRoutine([] { shared().stop(); });
        QMetaObject::invokeMethod(
            context_, [this] { loadOnThread(); }, Qt::QueuedConnection);
    }

    void listen(const void* monitor, std::function<void()> changed) {
        listeners_[monitor] = std::move(changed);
    }
    void stopListening(const void* monitor) { listeners_.erase(monitor); }

private:
    void loadOnThread() {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
        QNetworkInformation* information = QNetworkInformation::instance();
        const auto report = [this, information] {
            const NetworkState state{information->reachability(), information->transportMedium()};
            QMetaObject::invokeMethod(
                &receiver_, [this, state] { changed(state); }, Qt::QueuedConnection);
        };
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, context_, report);
        QObject::connect(information, &QNetworkInformation::transportMediumChanged, context_, report);
        report();
    }

    void changed(const NetworkState& state) {
        state_ = state;
        const auto listeners = listeners_;  // a listener may stop listening
        for (const auto& [monitor, notify] : listeners) notify();
    }

    void stop() {
        // Lets Qt's clean-up, just queued to the thread, delete its instance there first.
        QMetaObject::invokeMethod(
            context_, [] {}, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete context_;
    }

    QThread thread_;
    QObject* context_ = nullptr;  // the thread's
    QObject receiver_;
    std::optional<NetworkState> state_;
    std::map<const void*, std::function<void()>> listeners_;
};

}  // namespace

NetworkInformationReachability::~NetworkInformationReachability() {
    NetworkInformationReachability::stopNotifier();
}

NetworkStatus NetworkInformationReachability::currentReachabilityStatus() const {
    if (isLoopbackHost()) return NetworkStatus::ReachableViaWiFi;
    const std::optional<NetworkState>& state = SystemNetwork::shared().state();
    if (!state) return NetworkStatus::ReachableViaWiFi;
    if (state->reachability == QNetworkInformation::Reachability::Disconnected)
        return NetworkStatus::NotReachable;
    return state->transportMedium == QNetworkInformation::TransportMedium::Cellular
               ? NetworkStatus::ReachableViaWWAN
               : NetworkStatus::ReachableViaWiFi;
}

void NetworkInformationReachability::prepare() {
    SystemNetwork::shared().load();
}

bool NetworkInformationReachability::startNotifier() {
    if (isNotifying()) return true;
    Reachability::startNotifier();
    SystemNetwork& network = SystemNetwork::shared();
    // `this` stops listening as it stops notifying, at the latest as it goes.
    network.listen(this, [this] { statusMayHaveChanged(); });
    network.load();
    return true;
}

void NetworkInformationReachability::stopNotifier() {
    SystemNetwork::shared().stopListening(this);
    Reachability::stopNotifier();
}

bool NetworkInformationReachability::isLoopbackHost() const {
    if (hostName().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(hostName());
    return !address.isNull() && address.isLoopback();
}

}  // namespace tovrin::net
