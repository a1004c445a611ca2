/*
 * Sizes the banner to the ads library's standard banner, loads house advertisements through the
 * loader, and draws either the loaded picture or a painted panel. After each answer, success or
 * failure, a one-shot refresh timer is armed while automatic refresh is on. The `loading_` flag
 * keeps loads from overlapping, and the shared `alive_` flag lets answers that arrive after
 * destruction be dropped. The accessibility label, role and activation all depend on whether a
 * picture is held and whether its address is http or https. A tap inside the bounds goes through
 * the same activation.
 */
#include "platform/ui/ads/BannerAdView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/foundation/Timer.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/ui/text/Font.h"

namespace tovrin::ui {

namespace {

const QString panelName = QStringLiteral("Tovrin");
const QString panelSlogan = QStringLiteral("Meet people near you");

}  // namespace

BannerAdView::BannerAdView(QString adUnitID, QWidget* parent) : View(parent), adUnitID_(std::move(adUnitID)) {
    setAccessibilityIdentifier(QStringLiteral("BannerAd"));
    setAccessibilityLabel(QStringLiteral("Advertisement"));
    const QSizeF size = outside::AdsLibrary::standardBannerSize();
    setFrame(QRectF(QPointF(), size));
}

QSizeF BannerAdView::intrinsicContentSize() const {
    return outside::AdsLibrary::standardBannerSize();
}

HouseBannerAdView::HouseBannerAdView(QString adUnitID, std::shared_ptr<outside::HouseAdLoader> loader,
                                     QWidget* parent)
    : BannerAdView(std::move(adUnitID), parent), loader_(std::move(loader)) {
    setBackgroundColor(QColor(24, 24, 24));
    setIsAccessibilityElement(true);
}

// The answer callbacks hold their own copy of this flag, so it outlives the view and they can
// check it before touching `this`.
HouseBannerAdView::~HouseBannerAdView() {
    *alive_ = false;
}

void HouseBannerAdView::loadAd() {
    // A call while a load is in flight does nothing, and a banner without a loader never loads.
    if (loading_ || !loader_) return;
    loading_ = true;
    outside::AdsLibrary::log(outside::AdsLibrary::LogLevelDebug, QStringLiteral("banner requested"));
    const std::shared_ptr<bool> alive = alive_;
    loader_->loadBanner(adUnitID(), keywords_)
        .then([this, alive](const outside::HouseAd& ad) {
            if (!*alive) return;
            loading_ = false;
            everLoaded_ = true;
            advertisement_ = ad.image;
            clickURL_ = ad.clickURL;
            text_ = ad.text;
            update();
            accessibilityLabelDidChange();
            armRefresh();
            if (const auto delegate = this->delegate()) delegate->bannerAdViewDidReceiveAd(*this);
        })
        .catchError([this, alive](const Error& error) {
            if (!*alive) return;
            loading_ = false;
            // A failure counts as an answer too, so refreshing keeps retrying after failed
            // attempts.
            everLoaded_ = true;
            // The last advertisement stays up; with none the panel shows.
            update();
            armRefresh();
            if (const auto delegate = this->delegate())
                delegate->bannerAdViewDidFailToReceiveAd(*this, error);
        });
}

void HouseBannerAdView::setAutomaticRefreshEnabled(bool enabled) {
    automaticRefresh_ = enabled;
    // Turning refresh off drops this view's hold on the armed timer. Turning it on arms one only
    // after a first answer with no load in flight; otherwise the pending answer arms it.
    if (!enabled) {
        refreshTimer_.reset();
    } else if (everLoaded_ && !loading_) {
        armRefresh();
    }
}

void HouseBannerAdView::armRefresh() {
    if (!automaticRefresh_) return;
    // A valid armed timer is kept, so repeated answers never stack timers.
    if (refreshTimer_ && refreshTimer_->isValid()) return;
    refreshTimer_ = std::make_shared<Timer>(refreshInterval, false, QVariant(), [this](Timer&) {
        // The pointer is cleared before loading so that this load's answer can arm a fresh timer.
        refreshTimer_.reset();
        loadAd();
    });
    refreshTimer_->schedule();
}

void HouseBannerAdView::drawRect(QPainter& painter, const QRectF&) {
    const QRectF bounds(QPointF(), size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!advertisement_.isNull()) {
        painter.drawImage(bounds, advertisement_);
        return;
    }
    // The house panel: a golden band with the name and an "Ad" mark.
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, QColor(0xF2, 0xB1, 0x34));
    gradient.setColorAt(1, QColor(0xD9, 0x8A, 0x1C));
    painter.fillRect(bounds, gradient);
    painter.setPen(QColor(0x1C, 0x1C, 0x1C));
    painter.setFont(Font::boldSystemFont(20));
    painter.drawText(bounds.adjusted(16, 0, -48, 0), Qt::AlignVCenter | Qt::AlignLeft, panelName);
    painter.setFont(Font::systemFont(11));
    painter.drawText(bounds.adjusted(100, 0, -48, 0), Qt::AlignVCenter | Qt::AlignLeft, panelSlogan);
    const QRectF mark(bounds.right() - 34, bounds.top() + 6, 26, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(mark, 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(Font::boldSystemFont(9));
    painter.drawText(mark, Qt::AlignCenter, QStringLiteral("Ad"));
}

QString HouseBannerAdView::accessibilityLabel() const {
    // With no picture the label reads "Advertisement: Tovrin, Meet people near you", taking the
    // base label as the prefix. A picture with empty text gives the base label alone.
    const QString words = advertisement_.isNull() ? panelName + QStringLiteral(", ") + panelSlogan : text_;
    return words.isEmpty() ? BannerAdView::accessibilityLabel()
                           : BannerAdView::accessibilityLabel() + QStringLiteral(": ") + words;
}

QAccessible::Role HouseBannerAdView::accessibilityRole() const {
    return leadsSomewhere() ? QAccessible::Link : QAccessible::Graphic;
}

bool HouseBannerAdView::leadsSomewhere() const {
    // Any other scheme is heard as a graphic and is never opened.
    return !advertisement_.isNull() && clickURL_.isValid() &&
           (clickURL_.scheme() == "http" || clickURL_.scheme() == "https");
}

bool HouseBannerAdView::accessibilityActivate() {
    if (!leadsSomewhere()) return false;
    Application::shared()->openURL(clickURL_);
    return true;
}

void HouseBannerAdView::touchesEnded(const Touches& touches) {
    // Only the first touch's location is checked.
    const bool inside = !touches.empty() && rect().contains(touches.front().locationInView(this).toPoint());
    if (inside) accessibilityActivate();
}

}  // namespace tovrin::ui
