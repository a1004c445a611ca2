#pragma once

#include <QString>

namespace tovrin {

// The string keys of the container; each constant's value is its name without the prefix, except
// the image session's and the information dictionary's.
inline const QString InjectorKeyMainQueue = QStringLiteral("MainQueue");
inline const QString InjectorKeyBackgroundQueue = QStringLiteral("BackgroundQueue");
inline const QString InjectorKeyMainRunLoop = QStringLiteral("MainRunLoop");
inline const QString InjectorKeyMainScreen = QStringLiteral("MainScreen");
inline const QString InjectorKeyTovrinDatabase = QStringLiteral("TovrinDatabase");
inline const QString InjectorKeyPersistenceThreadTrampoline = QStringLiteral("PersistenceThreadTrampoline");
inline const QString InjectorKeyImageLoadingURLSession = QStringLiteral("ImageLoadingSession");
inline const QString InjectorKeyAdView = QStringLiteral("AdView");
inline const QString InjectorKeyBlockInterstitial = QStringLiteral("BlockInterstitial");
inline const QString InjectorKeyInfoDictionary = QStringLiteral("infoDictionary");
// The member's grid data sources, new at each request: the session makes one of each per member
// without naming their classes, which live with the screens.
inline const QString InjectorKeyUserSessionScopedCascadeDataSource =
    QStringLiteral("UserSessionScopedCascadeDataSource");
inline const QString InjectorKeyUserSessionScopedFavoritesCascadeDataSource =
    QStringLiteral("UserSessionScopedFavoritesCascadeDataSource");
// The profile screens as the grid data sources ask for them by position: each yields a new hosting
// screen of that class as a `ProfileViewControllerContainer`.
inline const QString InjectorKeyMyProfileViewController = QStringLiteral("MyProfileViewController");
inline const QString InjectorKeyOtherProfileViewController = QStringLiteral("OtherProfileViewController");

}  // namespace tovrin
