/*
 * Shows the location question as an in-window alert with two buttons: Don't Allow answers false,
 * and Allow While Using App answers true. The constructor fixes where the alert goes, either the
 * given source or else the key window's top screen. Each question checks that source at once and
 * again on a later main-queue turn, and answers nullopt when there is no screen to present over.
 */
#include "platform/ui/controllers/LocationAuthorizationAlert.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {

namespace {

std::shared_ptr<ViewController> keyWindowTop() {
    Window* window = Window::keyWindow();
    return window ? window->topViewController() : nullptr;
}

QString applicationName() {
    const QString name =
        Bundle::main()->objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
    return name.isEmpty() ? QStringLiteral("Tovrin") : name;
}

void askOver(ViewController& presenter, const LocationAuthorizationPrompter::Answer& answer) {
    auto alert = std::make_shared<AlertController>(
        localizedString("Allow “%1” to access your location while you are using the app?")
            .arg(applicationName()),
        localizedString("Your position shows you the members around you."), AlertController::Style::Alert);
    // Each action holds its own copy of the answer and calls it with its fixed value.
    alert->addAction(std::make_shared<AlertAction>(localizedString("Don't Allow"), AlertAction::Style::Cancel,
                                                   [answer](AlertAction&) { answer(false); }));
    alert->addAction(std::make_shared<AlertAction>(localizedString("Allow While Using App"),
                                                   AlertAction::Style::Default,
                                                   [answer](AlertAction&) { answer(true); }));
    presenter.presentViewController(alert, true);
}

}  // namespace

LocationAuthorizationAlert::LocationAuthorizationAlert(PresenterSource presenter)
    : presenter_(presenter ? std::move(presenter) : PresenterSource(keyWindowTop)) {}

void LocationAuthorizationAlert::askForWhenInUseAuthorization(Answer answer) {
    // Also checked now, so a missing presenter is answered at once rather than a turn later.
    if (!presenter_()) {
        answer(std::nullopt);
        return;
    }
    // The phone's system puts its alert up on a turn of its own, not within the showing of the screen
    // that asked (the main screen's first, which asks as it appears).
    MainQueue::async([presenter = presenter_, answer = std::move(answer)] {
        // The source is asked again, since the top screen may have changed or gone during the
        // wait.
        if (const std::shared_ptr<ViewController> over = presenter())
            askOver(*over, answer);
        else
            answer(std::nullopt);
    });
}

}  // namespace tovrin::ui
