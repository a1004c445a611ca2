/*
 * Runs one web page under a bottom toolbar and, as the web view's delegate, follows its loads. The
 * web view and toolbar exist from construction, so loadRequest, hideControls and the tint work
 * before the view loads. viewDidLoad makes the toolbar items and the loading indicator, then
 * replays any loading state recorded before it. Each finished load is queued and the page is asked
 * for document.title. titleAnswered then settles the queued loads in finishing order: it sets the
 * title, refreshes the buttons and tells the delegate. Before each appearance, a picture-only left
 * bar item is labelled as the way back.
 */
#include "UserInterface/WebViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/system/Application.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/views/Image.h"

namespace tovrin {

// A finished load whose "document.title" answer may still be out.
struct WebViewController::FinishedLoad {
    // Stays empty when the script failed, or when a later load's answer settled this load first.
    std::optional<QString> title;
};

namespace {

std::shared_ptr<ui::BarButtonItem> browserToolbarItem(const char* imageName, const char* label,
                                                      ui::BarButtonItem::Action action) {
    // The action moves into the item; the label is localised for accessibility, as the image alone
    // carries no text.
    auto item = std::make_shared<ui::BarButtonItem>(ui::Image::named(QString::fromLatin1(imageName)),
                                                    ui::BarButtonItem::Style::Plain, std::move(action));
    item->setAccessibilityLabel(localizedString(label));
    return item;
}

bool opensInTheBrowser(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

WebViewController::WebViewController(std::shared_ptr<ui::WebView> webView,
                                     std::shared_ptr<Application> application)
    : webViewHandle_(std::move(webView)),
      webView_(webViewHandle_.get()),
      toolBarHandle_(ui::sharedWidget(new ui::Toolbar())),
      toolBar_(toolBarHandle_.get()),
      application_(std::move(application)),
      delegateLifetime_(std::make_shared<char>()) {
    TVR_ASSERT(webView_ != nullptr, "A web page screen needs a web view");
    // Aliasing pointer: it points at this but shares ownership of delegateLifetime_. A weak copy
    // held by the web view therefore expires when that member is destroyed, and the controller is
    // never owned through it.
    webView_->setDelegate(std::shared_ptr<ui::WebViewDelegate>(delegateLifetime_, this));
}

WebViewController::~WebViewController() {
    // The QPointer is null if the web view was already deleted, and then there is nothing to
    // detach.
    if (webView_) webView_->setDelegate({});
}

void WebViewController::loadRequest(const net::URLRequest& request) {
    // Before the view has loaded, this only records loading_; viewDidLoad replays it once the
    // indicator exists.
    showLoading(true);
    webView_->loadRequest(request);
}

void WebViewController::showLoading(bool loading) {
    loading_ = loading;
    if (!loadingIndicator_) return;
    if (loading) {
        loadingIndicator_->startAnimating();
    } else {
        loadingIndicator_->stopAnimating();
    }
}

void WebViewController::hideControls() {
    toolBar_->setHidden(true);
}

QColor WebViewController::toolbarTintColor() const {
    return toolBar_->barTintColor();
}

void WebViewController::setToolbarTintColor(const QColor& color) {
    toolBar_->setBarTintColor(color);
}

void WebViewController::backButtonTapped(ui::BarButtonItem*) {
    // A screen outside any navigation stack does nothing here.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void WebViewController::backButtonTapped() {
    webView_->goBack();
}

void WebViewController::forwardButtonTapped() {
    webView_->goForward();
}

void WebViewController::reloadButtonTapped() {
    showLoading(true);
    webView_->reload();
}

void WebViewController::openInSafariButtonTapped() {
    // A bundled page has no address outside the application.
    const QUrl url = webView_->currentURL();
    if (opensInTheBrowser(url)) application_->openURL(url);
}

void WebViewController::webViewDidFailLoad(ui::WebView&) {
    showLoading(false);
}

void WebViewController::webViewDidFinishLoad(ui::WebView&) {
    showLoading(false);
    // The load joins the queue before the script runs, which keeps finishing order even when
    // answers come back out of order.
    auto load = std::make_shared<FinishedLoad>();
    finishedLoads_.push_back(load);
    // Held weakly, so an answer arriving after the controller is gone reaches neither callback.
    const std::weak_ptr<WebViewController> screen = weakSelf<WebViewController>();
    webView_->evaluateJavaScript(QStringLiteral("document.title"))
        .then(screen,
              [load](WebViewController& controller, const QVariant& title) {
                  load->title = title.toString();
                  controller.titleAnswered(load);
              })
        .catchError(screen,
                    [load](WebViewController& controller, const Error&) { controller.titleAnswered(load); });
}

// Loads follow in the order they finished. An answer that overtakes an earlier one brings the
// earlier loads along without their titles, and a later answer to them is stale: a page's title
// never replaces a newer page's.
void WebViewController::titleAnswered(const std::shared_ptr<FinishedLoad>& load) {
    // A load already settled by a later answer is gone from the queue. Example: A and B finish and
    // B answers first; A is settled untitled, then B takes its title, and A's late answer returns
    // here.
    if (std::find(finishedLoads_.begin(), finishedLoads_.end(), load) == finishedLoads_.end()) return;
    while (!finishedLoads_.empty()) {
        const std::shared_ptr<FinishedLoad> next = finishedLoads_.front();
        finishedLoads_.pop_front();
        // Only the answered load may set the title; the earlier loads it carries along leave the
        // title as it was.
        if (next == load && load->title) setTitle(*load->title);
        updateButtonState();
        // The delegate hears once per settled load, after its title and buttons.
        if (auto delegate = delegate_.lock()) delegate->webViewControllerDidFinishLoading(*this);
        if (next == load) break;
    }
}

bool WebViewController::accessibilityPerformEscape() {
    auto navigation = navigationController();
    if (!navigation) return false;
    // Pops only if this screen is on top of a stack it was pushed onto.
    if (navigation->viewControllers().size() > 1 && navigation->topViewController().get() == this) {
        navigation->popViewControllerAnimated(true);
        return true;
    }
    // The only screen of a presented stack leaves by dismissing the whole stack.
    if (navigation->presentingViewController() && navigation->viewControllers().size() == 1) {
        navigation->dismissViewController(true);
        return true;
    }
    return false;
}

// An opener's item in the back button's place made of a picture alone (the sign-in screen's
// arrow) is the way back: heard so, and the bar's back for Escape wherever the keys rest.
void WebViewController::nameTheWayBack() {
    auto navigation = navigationController();
    // Pushed means the stack is deeper than one and this screen is not its root.
    const bool pushed = navigation && navigation->viewControllers().size() > 1 &&
                        navigation->viewControllers().front().get() != this;
    auto items = navigationItem().leftBarButtonItems();
    bool named = false;
    for (const auto& item : items) {
        // Skips items that already have a custom view, a title or a label, so repeated appearances
        // change nothing more.
        if (item->customView() || !item->title().isEmpty() || !item->accessibilityLabel().isEmpty()) continue;
        item->setAccessibilityLabel(localizedString("Back"));
        // An identifier the opener already gave is kept.
        if (item->accessibilityIdentifier().isEmpty())
            item->setAccessibilityIdentifier(QStringLiteral("Back"));
        item->setBackItem(pushed);
        named = true;
    }
    // The items are set back only when at least one was named.
    if (named) navigationItem().setLeftBarButtonItems(std::move(items));
}

void WebViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    nameTheWayBack();
}

void WebViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);

    std::weak_ptr<WebViewController> screen = weakSelf<WebViewController>();
    // Wraps a member action in a closure that holds the controller weakly, so the toolbar items do
    // not keep the screen alive.
    auto action = [screen](void (WebViewController::*tapped)()) {
        return [screen, tapped] {
            if (auto controller = screen.lock()) ((*controller).*tapped)();
        };
    };
    backButton_ = browserToolbarItem("browser-back", "Back", action(&WebViewController::backButtonTapped));
    forwardButton_ =
        browserToolbarItem("browser-forward", "Forward", action(&WebViewController::forwardButtonTapped));
    reloadButton_ =
        browserToolbarItem("browser-reload", "Reload", action(&WebViewController::reloadButtonTapped));
    openInSafariButton_ = browserToolbarItem("browser-share", "Open in Browser",
                                             action(&WebViewController::openInSafariButtonTapped));

    view()->addSubview(webView_);
    view()->addSubview(toolBar_);
    loadingIndicator_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::Gray);
    loadingIndicator_->setHidesWhenStopped(true);
    loadingIndicator_->setAccessibilityLabel(localizedString("Loading"));
    view()->addSubview(loadingIndicator_);
    // Replays a loadRequest made before the view loaded, now that there is an indicator to start.
    showLoading(loading_);
    toolBar_->setTranslucent(false);
    toolBar_->setItems({backButton_, ui::BarButtonItem::flexibleSpace(), forwardButton_,
                        ui::BarButtonItem::flexibleSpace(), reloadButton_, ui::BarButtonItem::flexibleSpace(),
                        openInSafariButton_});
    // Before this point the buttons do not exist, and updateButtonState returns at once.
    updateButtonState();
}

// The toolbar keeps its strip at the bottom even while hidden: the page never runs under it.
void WebViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    const QRectF area = view()->bounds();
    const double toolbarHeight = toolBar_->sizeThatFits(area.size()).height();
    // Example: bounds 600 high with a 44 point toolbar leave a 556 point page and put the toolbar
    // at y = 556. A toolbar taller than the view leaves the page at 0 instead of a negative
    // height.
    const double pageHeight = std::max(0.0, area.height() - toolbarHeight);
    webView_->setFrame(QRectF(area.left(), area.top(), area.width(), pageHeight));
    toolBar_->setFrame(QRectF(area.left(), area.top() + pageHeight, area.width(), toolbarHeight));
    const QSizeF indicator = loadingIndicator_->sizeThatFits(QSizeF());
    // Centred in the page's area, not the whole view, so it is never drawn over the toolbar.
    loadingIndicator_->setFrame(QRectF(area.left() + (area.width() - indicator.width()) / 2,
                                       area.top() + (pageHeight - indicator.height()) / 2, indicator.width(),
                                       indicator.height()));
}

void WebViewController::updateButtonState() {
    // Load callbacks can arrive before the view loads; enabling waits until the buttons exist.
    if (!backButton_) return;
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
    reloadButton_->setEnabled(true);
    openInSafariButton_->setEnabled(true);
}

}  // namespace tovrin
