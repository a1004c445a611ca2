/*
 * Factory functions for the app's styled navigation controllers. The account controller gets a
 * dark bar with the app's faces for its title and back button. The modal controller wraps a root
 * in a light-status-bar subclass with the caller's colours and a golden-rod tint. The dark modal
 * variant fixes those colours to near-black and white.
 */
#include "Categories/UI/NavigationController+Styles.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/NavigationControllerWithLightStatusBar.h"
#include "platform/ui/controllers/NavigationBar.h"

namespace tovrin {

std::shared_ptr<ui::NavigationController> tvr_accountNavigationController() {
    auto navigation = std::make_shared<ui::NavigationController>();
    ui::NavigationBar* bar = navigation->navigationBar();
    // A dark bar: the clock above it is drawn light.
    bar->setBarStyle(ui::NavigationBar::BarStyle::Black);
    // tovrinFont registers the faces first, so this works even before any other font call.
    bar->setTitleTextAttributes(tovrinFont(QStringLiteral("DINOT-Medium"), 16.0), tovrinOffWhiteColor());
    // The back button names the screen before in the app's face, as the bar's other buttons do.
    bar->setBackButtonFont(tovrinFont(QStringLiteral("DINOT"), 16.0));
    bar->setBarTintColor(tovrinGrayBlack2Color());
    bar->setTranslucent(false);
    return navigation;
}

std::shared_ptr<ui::NavigationController> tvr_modalNavigationControllerWithRootViewController(
    const std::shared_ptr<ui::ViewController>& rootViewController, const QColor& barTintColor,
    const QColor& titleTextColor) {
    auto navigation = std::make_shared<NavigationControllerWithLightStatusBar>(rootViewController);
    ui::NavigationBar* bar = navigation->navigationBar();
    // Only the title colour is set; no font is passed.
    bar->setTitleTextAttributes(std::nullopt, titleTextColor);
    bar->setBarTintColor(barTintColor);
    bar->setTintColor(tovrinGoldenRodColor());
    bar->setTranslucent(false);
    return navigation;
}

std::shared_ptr<ui::NavigationController> tvr_darkModalNavigationControllerWithRootViewController(
    const std::shared_ptr<ui::ViewController>& rootViewController) {
    // Each channel is 35/255, 35/255 and 36/255, fully opaque.
    const QColor darkBar = QColor::fromRgbF(35 / 255.0f, 35 / 255.0f, 36 / 255.0f, 1.0f);
    return tvr_modalNavigationControllerWithRootViewController(rootViewController, darkBar, Qt::white);
}

}  // namespace tovrin
