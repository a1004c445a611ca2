/*
 * Wraps the posting screen in a provider chain that lives on the call's stack frame and posts the
 * event with it, plus the call-site values when they are given.
 */
#include "Analytics/Screens/ViewController+TovrinEvent.h"

#include "Analytics/Screens/ViewControllerProviderChain.h"

namespace tovrin {

void TOVRIN_EVENT(ui::ViewController& screen, const QString& name) {
    ViewControllerProviderChain chain(screen);
    postTovrinEvent(name, &chain, nullptr);
}

void TOVRIN_EVENT(ui::ViewController& screen, const QString& name, const QVariantMap& userInfo) {
    ViewControllerProviderChain chain(screen);
    postTovrinEvent(name, &chain, &userInfo);
}

}  // namespace tovrin
