/*
 * Lays a pending-approval overlay over an image view and draws a default silhouette while the view
 * has no image. buildOverlay makes the overlay for both nib names and, when the nib's owner is a
 * ModeratedImageView, hands it the overlay and its centred view. awakeFromNib loads the nib named
 * by small_, keeps only the overlay, sizes it to the view and may tie the centred mark's width to
 * a screen's view. setIsPendingApproval shows or hides the overlay, and the accessibility value
 * follows it.
 */
#include "UserInterface/ModeratedImageView.h"

#include <QPainter>

#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "UserInterface/IconLabel.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Side margin for the large overlay's centred mark; the small overlay uses its full width.
constexpr double overlayMargin = 8;

// The dimmed cover with the pending mark centred on it. The mark's width follows the screen's
// when tied to it, else it takes what fits.
class PendingApprovalOverlay : public ui::View {
public:
    explicit PendingApprovalOverlay(bool small)
        : small_(small), centered_(new ui::View()), glyph_(new IconLabel()) {
        // Black at alpha 150 of 255, so the photo stays dimly visible.
        setBackgroundColor(QColor(0, 0, 0, 150));
        glyph_->setIcon(QStringLiteral("fa-clock-o"));
        glyph_->setFont(tovrinFont(QStringLiteral("DIN OT"), small ? 16 : 28));
        glyph_->setTextColor(Qt::white);
        glyph_->setTextAlignment(Qt::AlignCenter);
        centered_->addSubview(glyph_);
        // Only the large overlay has a caption under the clock glyph.
        if (!small) {
            caption_ = new ui::Label();
            caption_->setText(localizedString("Pending Approval"));
            caption_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 13));
            caption_->setTextColor(Qt::white);
            caption_->setTextAlignment(Qt::AlignCenter);
            caption_->setNumberOfLines(2);
            centered_->addSubview(caption_);
        }
        addSubview(centered_);
    }

    ui::View* centered() const { return centered_; }

    void tieCenteredWidth(ui::View* reference, double multiplier) {
        widthReference_ = reference;
        multiplier_ = multiplier;
        // Geometry changes of the reference view trigger a new layout; because this overlay is the
        // context object, Qt drops the connection when either object is destroyed.
        connect(reference, &View::geometryChanged, this, [this] { setNeedsLayout(); });
        setNeedsLayout();
    }

protected:
    void layoutSubviews() override {
        const QRectF area = bounds();
        // Example: a large overlay 300 wide has room 284; tied to a 375-wide view at 0.285 the
        // mark is 106.875 wide, while untied it takes all 284.
        const double room = std::max(0.0, area.width() - (small_ ? 0 : 2 * overlayMargin));
        double width = widthReference_ ? multiplier_ * widthReference_->bounds().width() : room;
        width = std::min(width, room);
        const double glyphHeight = glyph_->sizeThatFits(QSizeF(width, 0)).height();
        const double captionHeight = caption_ ? caption_->sizeThatFits(QSizeF(width, 0)).height() : 0;
        // A gap of 4 separates glyph and caption, and the pair is centred as one block.
        const double height = glyphHeight + (caption_ ? 4 + captionHeight : 0);
        centered_->setFrame(
            QRectF(area.center().x() - width / 2, area.center().y() - height / 2, width, height));
        glyph_->setFrame(QRectF(0, 0, width, glyphHeight));
        if (caption_) caption_->setFrame(QRectF(0, glyphHeight + 4, width, captionHeight));
    }

private:
    bool small_;
    ui::View* centered_;
    IconLabel* glyph_;
    ui::Label* caption_ = nullptr;
    QPointer<ui::View> widthReference_;
    double multiplier_ = 1;
};

std::vector<ui::View*> buildOverlay(QObject* owner, bool small) {
    auto* overlay = new PendingApprovalOverlay(small);
    overlay->setAccessibilityIdentifier(small ? QStringLiteral("ModeratedImageViewOverlaySmall")
                                              : QStringLiteral("ModeratedImageViewOverlay"));
    // Any other owner still gets the overlay but holds no reference to it.
    if (auto* imageView = qobject_cast<ModeratedImageView*>(owner)) {
        imageView->setOverlayView(overlay);
        imageView->setCenteredView(overlay->centered());
    }
    return {overlay};
}

}  // namespace

ModeratedImageView::ModeratedImageView(QWidget* parent) : ImageView(parent) {}

std::vector<ui::View*> ModeratedImageView::overlayNib(QObject* owner) {
    return buildOverlay(owner, false);
}

std::vector<ui::View*> ModeratedImageView::smallOverlayNib(QObject* owner) {
    return buildOverlay(owner, true);
}

QString ModeratedImageView::nibName() const {
    return small_ ? QStringLiteral("ModeratedImageViewOverlaySmall")
                  : QStringLiteral("ModeratedImageViewOverlay");
}

void ModeratedImageView::awakeFromNib() {
    // With this view as owner, the builder has already set overlayView_; every other view the nib
    // returns is deleted here.
    for (ui::View* view : loadNibNamed(nibName(), this)) {
        if (view != overlayView_) delete view;
    }
    TVR_ASSERT(overlayView_, QStringLiteral("the overlay nib sets no overlay view"));
    addSubview(overlayView_);
    // It covers the image view itself, wherever that sits in its superview, and follows its size.
    overlayView_->setFrame(QRectF(QPointF(0, 0), frame().size()));
    // The width is tied only when the screen is set and still alive when awakeFromNib runs.
    if (auto screen = embeddedInViewControllerForWidthConstraint_.lock()) {
        if (auto* overlay = dynamic_cast<PendingApprovalOverlay*>(overlayView_.data())) {
            overlay->tieCenteredWidth(screen->view(), CenteredWidthMultiplier);
        }
    }
    // The overlay starts hidden until something marks the photo pending.
    setIsPendingApproval(false);
}

void ModeratedImageView::setIsPendingApproval(bool pending) {
    isPendingApproval_ = pending;
    showOverlay(pending);
}

void ModeratedImageView::showOverlay(bool show) {
    if (overlayView_) overlayView_->setHidden(!show);
    // The value change is reported on every call, even when the overlay's state is unchanged.
    accessibilityValueDidChange();
}

QString ModeratedImageView::accessibilityValue() const {
    if (overlayView_ && !overlayView_->isHidden()) return localizedString("Pending Approval");
    return ImageView::accessibilityValue();
}

void ModeratedImageView::drawRect(QPainter& painter, const QRectF& rect) {
    const ui::Image& defaultImage = tvr_defaultMemberImage();
    // The base class draws whenever the view has an image, or when there is no default image to
    // fall back on.
    if (!image().isNull() || defaultImage.isNull()) {
        ImageView::drawRect(painter, rect);
        return;
    }
    const QRectF area = bounds();
    // Example: a 100 by 100 silhouette in 200 by 300 bounds is scaled to 200 by 200 and spans y 50
    // to 250.
    QRectF fitted(QPointF(), defaultImage.size().scaled(area.size(), Qt::KeepAspectRatio));
    fitted.moveCenter(area.center());
    painter.save();
    // Save and restore stop the clip from leaking into drawing that comes later.
    painter.setClipRect(rect, Qt::IntersectClip);
    defaultImage.draw(painter, fitted);
    painter.restore();
}

void ModeratedImageView::layoutSubviews() {
    ImageView::layoutSubviews();
    // Keeps the overlay covering the view as its size changes after awakeFromNib.
    if (overlayView_) overlayView_->setFrame(QRectF(QPointF(0, 0), frame().size()));
}

}  // namespace tovrin
