// A process's first sign-in as a member meets it, through the window against the sandbox: what its
// first screens need the process to do once (a face matched for each font, each bundled picture
// decoded, a thread started, a library opened) is done while the sign-in screen stands, so that the
// main thread does none of it between the Log In tap and each tab's first showing.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>

#include "AppModule.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "sandbox/WindowSandboxTest.h"
#include "sandbox/world/WorldSeed.h"
#include "support/UITestSupport.h"

namespace {

// What the main thread asks of fontconfig, libpng and the C library while counting: Qt matches a
// face the first time text is laid out in a font, and decodes a PNG through libpng; starting a thread
// or opening a library waits for the dynamic loader's lock, which a thread opening a library holds
// throughout.
std::atomic<bool> counting{false};
std::atomic<int> facesMatched{0};
std::atomic<int> picturesDecoded{0};
std::atomic<int> threadsStarted{0};
std::atomic<int> librariesOpened{0};

bool countedHere() {
    return counting && QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool isMapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The sanitizers' own definitions, where they run: theirs must see every thread and library.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));
extern "C" void* __interceptor_dlopen(const char*, int) __attribute__((weak));

// Qt's own calls reach these before the libraries' (the program's symbols come first); each passes
// the call on. FcMatchPattern (0) is the substitution of a font asked for.
extern "C" __attribute__((visibility("default"))) int FcConfigSubstitute(void* config, void* pattern,
                                                                         int kind) {
    if (kind == 0 && countedHere()) ++facesMatched;
    static const auto passOn = next<int (*)(void*, void*, int)>("FcConfigSubstitute");
    return passOn(config, pattern, kind);
}

extern "C" __attribute__((visibility("default"))) void png_read_info(void* png, void* info) {
    if (countedHere()) ++picturesDecoded;
    static const auto passOn = next<void (*)(void*, void*)>("png_read_info");
    passOn(png, info);
}

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                     const pthread_attr_t* attributes,
                                                                     void* (*start)(void*), void* argument) {
    if (countedHere()) ++threadsStarted;
    if (__interceptor_pthread_create)
        return __interceptor_pthread_create(thread, attributes, start, argument);
    static const auto passOn =
        next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return passOn(thread, attributes, start, argument);
}

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
    if (countedHere()) ++librariesOpened;
    if (__interceptor_dlopen) return __interceptor_dlopen(file, mode);
    static const auto passOn = next<void* (*)(const char*, int)>("dlopen");
    return passOn(file, mode);
}

namespace tovrin {
namespace {

using test::sandboxPatience;

// The world of the tests with the demo member's favourites and conversations; the phone's position
// not yet allowed, so that the first sign-in asks for it as it asks a new member. Its suite runs in a
// process of its own: nothing was shown there before.
class FirstShowingsEndToEndTest : public test::WindowSandboxTest {
protected:
    FirstShowingsEndToEndTest() { locationAuthorization = 0; }

    bool shows() {
        if (!test::runUntil([&] { return mainScreen() != nullptr; }, sandboxPatience)) return false;
        settle();
        nearby = std::dynamic_pointer_cast<CascadeViewController>(mainScreen()->currentViewController());
        return nearby != nullptr;
    }
    bool allowsThePosition() {
        ui::Button* allow = nullptr;
        const bool asked = test::runUntil(
            [&] {
                for (auto* button : window->findChildren<ui::Button*>())
                    if (button->isVisible() && button->titleLabel()->text() == "Allow While Using App")
                        allow = button;
                return allow != nullptr;
            },
            sandboxPatience);
        if (!asked) return false;
        test::tap(allow);
        settle();
        return true;
    }
    bool opens(ui::Button* tab) {
        test::tap(tab);
        settle();
        return mainScreen()->currentViewController()->isViewLoaded();
    }
};

// The sign-in screen stands until it is idle, as while a member types (the program starts ahead
// what a sign-in needs as that screen first shows); then the member signs in, allows the position,
// and opens the favourites and the inbox.
TEST_F(FirstShowingsEndToEndTest, AFirstSignInMatchesNoFaceDecodesNoPictureAndStartsNoThreadOnTheMainThread) {
    const auto router = showWindow();
    // The key window, as the program's: the position's prompt shows on it.
    window->makeKeyAndVisible();
    router->showInitialScreen();
    settle();
    auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    QApplication::setActiveWindow(window.get());
    test::tap(login->emailTextField());
    test::typeText(sandbox::WorldSeed::demoEmail);
    test::tap(login->passwordTextField());
    test::typeText(sandbox::WorldSeed::memberPassword);
    ASSERT_TRUE(OperationQueue::waitForBackgroundWork(sandboxPatience));
    // As the program does while that screen stands (the wait above ends the pools' threads).
    AppModule::startAheadOfSignIn(world->injector);
    ASSERT_TRUE(
        test::runUntil([] { return isMapped("libqjpeg") && isMapped("libQt6Multimedia"); }, sandboxPatience));
    test::drainMainQueueUntilIdle();

    counting = true;
    test::tap(login->loginButton());
    ASSERT_TRUE(shows());
    ASSERT_TRUE(allowsThePosition());
    ASSERT_TRUE(shows());
    ASSERT_TRUE(pageArrives(nearby, 1));
    EXPECT_EQ(threadsStarted.load(), 0);
    EXPECT_EQ(librariesOpened.load(), 0);
    ASSERT_TRUE(opens(mainScreen()->favoritesButton()));
    ASSERT_TRUE(opens(mainScreen()->inboxButton()));
    counting = false;
    EXPECT_EQ(facesMatched.load(), 0);
    EXPECT_EQ(picturesDecoded.load(), 0);
}

}  // namespace
}  // namespace tovrin
