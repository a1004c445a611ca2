#include "Chat/Screens/MessageMediaContainerView.h"

#include <QPainter>
#include <cmath>
#include <deque>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/text/TextBlock.h"

namespace tovrin {
namespace {

// A picture filling its bounds, cut to the bubble's outline: drawn once per size and kept, since
// scrolling paints the same rows again and again.
class BubblePictureView : public ui::ImageView {
public:
    BubblePictureView() { setContentMode(ui::ContentMode::ScaleAspectFill); }

    void setOutline(const ui::Image& outline) {
        outline_ = outline;
        drawn_ = QImage();
        update();
    }

protected:
    // Its own drawing below is kept instead of the image view's.
    void prepareRendering() override {}

    void drawRect(QPainter& painter, const QRectF&) override {
        const QRectF area = bounds();
        if (area.isEmpty() || image().isNull()) return;
        const qreal ratio = devicePixelRatioF();
        const qint64 imageKey = image().image().cacheKey();
        if (drawn_.isNull() || drawnSize_ != area.size() || drawnRatio_ != ratio || drawnImage_ != imageKey) {
            const bool placeholder = image().drawsLike(MessageMediaContainerView::placeholderImage());
            drawn_ = placeholder ? sharedPlaceholder(area.size(), ratio) : cutOut(area.size(), ratio);
            drawnSize_ = area.size();
            drawnRatio_ = ratio;
            drawnImage_ = imageKey;
        }
        painter.drawImage(area.topLeft(), drawn_);
    }

private:
    QImage cutOut(const QSizeF& size, qreal ratio) const {
        QImage drawn((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter canvas(&drawn);
        canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setClipRect(QRectF(QPointF(0, 0), size));
        image().draw(canvas, imageRect().translated(-bounds().topLeft()));
        if (!outline_.isNull()) {
            canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            outline_.draw(canvas, QRectF(QPointF(0, 0), size));
        }
        return drawn;
    }

    // A chat opening on a page of photos shows the placeholder in every row at one size: it is cut
    // out once and the rows share it, instead of each filling fresh memory of its own.
    QImage sharedPlaceholder(const QSizeF& size, qreal ratio) const {
        struct Cut {
            ui::Image outline;
            QSizeF size;
            qreal ratio;
            QImage drawn;
        };
        static std::deque<Cut> recent;
        for (const Cut& cut : recent) {
            if (cut.outline.drawsLike(outline_) && cut.size == size && cut.ratio == ratio) return cut.drawn;
        }
        recent.push_front(Cut{outline_, size, ratio, cutOut(size, ratio)});
        if (recent.size() > 4) recent.pop_back();
        return recent.front().drawn;
    }

    ui::Image outline_;
    QImage drawn_;
    QSizeF drawnSize_;
    qreal drawnRatio_ = 0;
    qint64 drawnImage_ = 0;
};

}  // namespace

ui::Image MessageMediaContainerView::placeholderImage() {
    static const ui::Image image = ui::Image::named(QStringLiteral("DefaultThumbnail"));
    return image;
}

MessageMediaContainerView::MessageMediaContainerView(QWidget* parent) : ui::View(parent) {
    // Qt clips every child to its parent: the bubble's content never spills out of it.
    setUserInteractionEnabled(false);
}

// Not kept in a static: a font outliving the application keeps the font engines it used.
QFont MessageMediaContainerView::textFont() {
    return tovrinFont(QStringLiteral("DINOT-Medium"), FontSize);
}

QSizeF MessageMediaContainerView::measuredTextSize(const QString& text, double width) {
    const ui::TextBlock block(ui::AttributedString(text), textFont(), Qt::black, Qt::AlignLeft, 0, width);
    return QSizeF(std::ceil(block.size().width()), std::ceil(block.size().height()));
}

QString MessageMediaContainerView::shownText(const QString& text) {
    // Every layout asks for every row's text: the note is looked up only for a text it ends.
    if (!ui::LongText::isShortened(text, MaximumShownTextLength)) return text;
    return ui::LongText::shown(text, localizedString("Tap to read the whole message"),
                               MaximumShownTextLength);
}

QSizeF MessageMediaContainerView::pictureBubbleSize(const QSizeF& photoSize) {
    const double width = photoSize.width();
    const double height = photoSize.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 1 || height <= 1)
        return QSizeF(MaximumPhotoWidth, MaximumPhotoWidth);
    const double shown = std::min(MaximumPhotoWidth, width);
    return QSizeF(shown, shown * height / width);
}

QString MessageMediaContainerView::text() const {
    return textLabel_ ? textLabel_->text() : QString();
}

void MessageMediaContainerView::setText(const QString& text) {
    ensureTextLabel()->setText(text);
    updateBackgroundImageVisibility();
    setNeedsLayout();
}

void MessageMediaContainerView::setImage(const ui::Image& image) {
    image_ = image;
    ensureImageView()->setImage(image.isNull() ? placeholderImage() : image);
    if (!image.isNull()) pictureSize_ = pictureBubbleSize(image.size());
    updateBackgroundImageVisibility();
    setNeedsLayout();
}

void MessageMediaContainerView::setPictureSize(const QSizeF& size) {
    pictureSize_ = size;
    setNeedsLayout();
}

void MessageMediaContainerView::setTextInsets(const ui::EdgeInsets& insets) {
    textInsets_ = insets;
    ensureTextLabel();
    setNeedsLayout();
}

void MessageMediaContainerView::setBackgroundImage(const ui::Image& image) {
    backgroundImage_ = image;
    ensureBackgroundImageView();
    backgroundImageView_->setImage(image);
    if (auto* picture = static_cast<BubblePictureView*>(imageView_.data())) picture->setOutline(image);
}

ui::Label* MessageMediaContainerView::ensureTextLabel() {
    if (textLabel_) return textLabel_;
    if (imageView_) {
        delete imageView_.data();
        image_ = ui::Image();
    }
    ui::ViewAnimation::performWithoutAnimation([&] {
        textLabel_ = new ui::Label();
        textLabel_->setNumberOfLines(0);
        textLabel_->setFont(textFont());
        textLabel_->setTextColor(tovrinGrayBlack1Color());
        addSubview(textLabel_);
    });
    updateBackgroundImageVisibility();
    return textLabel_;
}

ui::ImageView* MessageMediaContainerView::ensureImageView() {
    if (imageView_) return imageView_;
    if (textLabel_) delete textLabel_.data();
    ui::ViewAnimation::performWithoutAnimation([&] {
        auto* picture = new BubblePictureView();
        picture->setOutline(backgroundImage_);
        imageView_ = picture;
        addSubview(imageView_);
    });
    return imageView_;
}

void MessageMediaContainerView::ensureBackgroundImageView() {
    if (backgroundImageView_) return;
    ui::ViewAnimation::performWithoutAnimation([&] {
        backgroundImageView_ = new ui::ImageView();
        backgroundImageView_->setContentMode(ui::ContentMode::ScaleToFill);
        addSubview(backgroundImageView_);
        sendSubviewToBack(backgroundImageView_);
    });
    updateBackgroundImageVisibility();
}

// The bubble shows behind a text and the placeholder; a photo takes its outline instead.
void MessageMediaContainerView::updateBackgroundImageVisibility() {
    if (backgroundImageView_) backgroundImageView_->setHidden(imageView_ && !image_.isNull());
}

QSizeF MessageMediaContainerView::sizeThatFits(const QSizeF&) const {
    if (imageView_) return pictureSize_;
    const double horizontal = textInsets_.left + textInsets_.right;
    // The label keeps what it laid out at that width, for the layouts and paints that follow.
    const QSizeF text = textLabel_ && !textLabel_->text().isEmpty()
                            ? textLabel_->sizeThatFits(QSizeF(MaximumTextBubbleWidth - horizontal, 0))
                            : measuredTextSize(this->text(), MaximumTextBubbleWidth - horizontal);
    return QSizeF(text.width() + horizontal, text.height() + textInsets_.top + textInsets_.bottom);
}

void MessageMediaContainerView::layoutSubviews() {
    const QRectF area = bounds();
    if (backgroundImageView_) backgroundImageView_->setFrame(area);
    if (textLabel_) textLabel_->setFrame(textInsets_.inset(area));
    if (imageView_) imageView_->setFrame(area);
}

}  // namespace tovrin
