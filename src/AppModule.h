#pragma once

#include <QString>

namespace tovrin {

class Injector;

// The composition root: every shared object of the application is bound here, one function per
// subsystem, each binding with its lifetime.
class AppModule {
public:
    void configure(Injector& injector) const;

    // The folder of the local store inside the application support folder, created when missing.
    static QString tovrinSupportDirectory();

    // Starts what a sign-in's way to its first page would otherwise start on the main thread: the
    // next store's queue, the pools' threads (kept until that page is on screen), the image
    // session's network thread (with a connection to the media host it used last, else the web
    // service's), Qt's network information, the sound plugin and Qt's image format plugins on threads of
    // their own. Starting a thread waits for the dynamic loader's lock, which a thread loading a library
    // holds throughout (tens of milliseconds): this runs while the sign-in screen stands, before the member
    // can tap.
    static void startAheadOfSignIn(Injector& injector);

private:
    void configurePlatform(Injector& injector) const;
    void configureWebService(Injector& injector) const;
    void configureSignedInWebService(Injector& injector) const;
    void configureMemberSession(Injector& injector) const;
    void configurePersistence(Injector& injector) const;
    void configurePreferences(Injector& injector) const;
    void configureMedia(Injector& injector) const;
    void configureUserInterfaceKit(Injector& injector) const;
    void configureChat(Injector& injector) const;
    void configureChatScreens(Injector& injector) const;
    void configureInboxScreens(Injector& injector) const;
    void configureProfile(Injector& injector) const;
    void configureNearbyGrid(Injector& injector) const;
    void configureShell(Injector& injector) const;
    void configureAdsAndInterstitials(Injector& injector) const;
    void configureAnalytics(Injector& injector) const;
    void configureDebugMode(Injector& injector) const;
    void configureSettingsAndNotices(Injector& injector) const;
};

}  // namespace tovrin
