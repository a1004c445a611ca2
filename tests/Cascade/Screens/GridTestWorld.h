/*
 * Test scaffolding for the grid screens. It provides a location manager that answers each start
 * asynchronously, builders for the JSON pages of members that the web service returns, and
 * `GridTestWorld`. `GridTestWorld` binds its doubles into a `SessionTestWorld`'s injector, then
 * signs member "7" in. It builds grids from the injector's services plus its own status queue and
 * timers, shows them in a window, and drains the main queue and animations between steps.
 */
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <vector>

#include "Analytics/AnalyticsContext.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/TovrinEvent.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/ExpirationNotifier.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/RemoteNotificationRegistrationReceptionist.h"
#include "Cascade/Screens/BaseCascadeViewController.h"
#include "Cascade/UserLocator.h"
#include "Chat/SoundManager.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/TimerFactory.h"
#include "Media/MediaService.h"
#include "Navigation/Router.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/AudioServices.h"
#include "platform/system/GeohashEncoder.h"
#include "platform/system/LocationManager.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/views/Window.h"
#include "support/FakeTimerFactory.h"
#include "support/ManualDeferredBlockExecutor.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::test {

// A location manager that is always allowed and answers every start, later on the main queue, with
// its fix or its failure.
class ScriptedLocationManager : public LocationManager {
public:
    LocationAuthorizationStatus authorizationStatus() const override {
        return LocationAuthorizationStatus::AuthorizedWhenInUse;
    }
    void requestWhenInUseAuthorization() override {}
    void startUpdatingLocation() override {
        ++starts;
        // The fix and failure are copied when start is called, so changing them afterwards does
        // not alter an answer already queued; `this` is captured, so the manager must outlive the
        // queued block.
        MainQueue::async([this, fix = fix, failure = failure] {
            const auto told = delegate();
            // A delegate cleared before the block runs means nothing is told.
            if (!told) return;
            if (failure)
                told->locationManagerDidFailWithError(*this, *failure);
            else
                told->locationManagerDidUpdateLocations(*this, {fix});
        });
    }
    void stopUpdatingLocation() override {}

    Location fix{Coordinate{52.52, 13.405}, 10, Date(1'700'000'000)};
    std::optional<Error> failure;
    // Counts every `startUpdatingLocation` call.
    int starts = 0;
};

// A member of a page as the service sends it.
inline QJsonObject member(const QString& profileID, bool online = true) {
    QJsonObject user{{"profileId", profileID}, {"displayName", "Member " + profileID}, {"distance", 100}};
    // Only online members carry "seen", the current time in epoch milliseconds; offline ones omit
    // the key.
    if (online) user.insert("seen", double(QDateTime::currentMSecsSinceEpoch()));
    return user;
}

// page({"a","b"}) answers status 200 with compact JSON {"profiles":[two members],"ttl":600000},
// ten minutes by default.
inline ScriptedResponse page(const QStringList& profileIDs, int ttlMilliseconds = 600000) {
    QJsonArray profiles;
    for (const QString& id : profileIDs) profiles.append(member(id));
    return ScriptedResponse::json(200,
                                  QJsonDocument(QJsonObject{{"profiles", profiles}, {"ttl", ttlMilliseconds}})
                                      .toJson(QJsonDocument::Compact));
}

inline QStringList numbered(const QString& prefix, int count) {
    QStringList ids;
    // numbered("m", 3) gives "m0", "m1", "m2".
    for (int index = 0; index < count; ++index) ids << prefix + QString::number(index);
    return ids;
}

// A signed-in member's container over the loopback web service with a scripted location manager, a
// recording sound layer and status banner, and grid screens made from it.
class GridTestWorld {
public:
    enum class Locations { Scripted, System };

    // With `Locations::System`, the machine's location manager over the world's user defaults, at
    // the scripted fix's place, asking the member through `prompter`.
    explicit GridTestWorld(Locations locations = Locations::Scripted) {
        world.injector.bindInstance(world.notificationCenter);
        // The scripted manager is the default; `Locations::System` replaces it, while the scripted
        // one stays as `location`.
        std::shared_ptr<LocationManager> manager = location;
        if (locations == Locations::System) {
            systemLocation = std::make_shared<SystemLocationManager>(world.injector.get<UserDefaults>(),
                                                                     locationBundle, prompter);
            manager = systemLocation;
        }
        world.injector.bindInstance<LocationManager>(manager);
        // The locator gets its own fake timer factory, not the world's `timers`.
        world.injector.bindInstance(std::make_shared<UserLocator>(manager, world.notificationCenter,
                                                                  std::make_shared<FakeTimerFactory>()));
        world.injector.bindInstance<AudioServices>(audio);
        world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        statusMessageQueue->setDelegate(statusMessages);
        world.injector.bindInstance(statusMessageQueue);
        // Routed before launch because the sign-in below is as member "7" and loads this record.
        world.route("GET /v3/profiles/7",
                    ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7","displayName":"Me"}]})"));
        session = world.launchSignedIn("7");
        world.settle();
    }
    ~GridTestWorld() {
        // The window goes first, then the world's queue is drained, so work queued by the grid's
        // teardown runs while the world still exists.
        window.reset();
        world.settle();
    }

    QString nearbyPath() const {
        // Always derived from the scripted fix; in System mode `locationBundle` pins the system
        // manager to that same place, so the path matches either way.
        return "/v3/locations/" + GeohashEncoder::encode(location->fix.coordinate) + "/profiles";
    }
    QString nearbyRequest() const { return "GET " + nearbyPath(); }
    QList<RecordedRequest> pageRequests() const { return world.requestsTo(nearbyRequest()); }
    // Empty when the request has no pageNumber item.
    static QString pageNumberOf(const RecordedRequest& request) {
        return QUrlQuery(request.query).queryItemValue("pageNumber");
    }

    template <class Grid>
    std::shared_ptr<Grid> makeGrid(std::shared_ptr<Router> router = nullptr) {
        // Most services come from the injector; the status queue is this world's own, and each
        // grid gets a fresh expiration notifier on `timers`, so tests can fire its timers by hand.
        // A null router is passed through as is.
        auto grid = std::make_shared<Grid>(BaseCascadeViewControllerServices{
            .cascadeDataFetcher = world.injector.get<CascadeDataFetcher>(),
            .statusMessageQueue = statusMessageQueue,
            .refreshControl = world.injector.get<ui::RefreshControl>(),
            .mediaService = world.injector.get<MediaService>(),
            .notificationReceptionist = world.injector.get<RemoteNotificationRegistrationReceptionist>(),
            .router = std::move(router),
            .expirationNotifier = std::make_shared<ExpirationNotifier>(
                world.notificationCenter, timers, world.injector.get<DeviceCurrentDateProvider>()),
            .cascadeFilterManager = world.injector.get<CascadeFilterManager>(),
            .filterManager = world.injector.get<FilterManager>(),
        });
        // The grid keeps a raw pointer to the world's injector, so it must not outlive this world.
        grid->setInjector(&world.injector);
        return grid;
    }

    // The grid alone in a phone-sized window.
    void show(const std::shared_ptr<ui::ViewController>& controller) {
        window = std::make_unique<ui::Window>();
        window->resize(375, 667);
        window->setRootViewController(controller);
        window->show();
        settle();
    }

    // The main queue is drained again after animations so blocks queued while they finished also
    // run; layout comes last, and only once a window exists.
    void settle() {
        drainMainQueue();
        drainAnimations();
        drainMainQueue();
        if (window) window->layoutIfNeeded();
    }

    // Settles whether or not the pages came, and returns whether at least `count` nearby requests
    // were recorded in time.
    bool waitForPages(qsizetype count) {
        const bool arrived = runUntil([&] { return pageRequests().size() >= count; });
        settle();
        return arrived;
    }

    // Declared first, so it is set up before the world and outlives everything else here.
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    std::shared_ptr<ScriptedLocationManager> location = std::make_shared<ScriptedLocationManager>();
    std::shared_ptr<ScriptedLocationPrompter> prompter = std::make_shared<ScriptedLocationPrompter>();
    // Relies on `location` being declared, and so initialised, above it.
    std::shared_ptr<Bundle> locationBundle = std::make_shared<Bundle>(
        QVariantMap{{SystemLocationManager::FixedLocationInfoKey,
                     QVariantMap{{"latitude", location->fix.coordinate.latitude},
                                 {"longitude", location->fix.coordinate.longitude}}}});
    // Null unless constructed with `Locations::System`.
    std::shared_ptr<SystemLocationManager> systemLocation;
    std::shared_ptr<RecordingAudioServices> audio = std::make_shared<RecordingAudioServices>();
    std::shared_ptr<ManualDeferredBlockExecutor> deferred = std::make_shared<ManualDeferredBlockExecutor>();
    std::shared_ptr<FakeTimerFactory> timers = std::make_shared<FakeTimerFactory>();
    std::shared_ptr<RecordingStatusMessages> statusMessages = std::make_shared<RecordingStatusMessages>();
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = std::make_shared<StatusMessageQueue>();
    // Set by the constructor from the signed-in launch.
    std::shared_ptr<UserSession> session;
    std::unique_ptr<ui::Window> window;
};

}  // namespace tovrin::test
