/*
 * Shows one photo from a promise in a square cell: the placeholder until it arrives, and a centred
 * failure icon on a dark ground if it fails. Selection or highlight reveals the overlay. Each new
 * promise cancels the previous one and bumps a generation counter, so only the latest promise's
 * result reaches the image view.
 */
#include "Chat/Screens/MyImagesCollectionViewCell.h"

#include <QPointer>

#include "Chat/Screens/MyImagesSelectedForegroundView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/ImageView.h"

namespace tovrin {

const QString MyImagesCollectionViewCell::ReuseIdentifier = QStringLiteral("ImageCell");

MyImagesCollectionViewCell::MyImagesCollectionViewCell(QWidget* parent)
    : ui::CollectionViewCell(parent),
      imageView_(new ui::ImageView()),
      myImagesSelectedForegroundView_(new MyImagesSelectedForegroundView()) {
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    contentView()->addSubview(imageView_);
    contentView()->addSubview(myImagesSelectedForegroundView_);
    myImagesSelectedForegroundView_->setHidden(true);
    setIsAccessibilityElement(true);
    setAccessibilityIdentifier(QStringLiteral("My Image Cell"));
    setAccessibilityLabel(localizedString("Image"));
}

void MyImagesCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    imageView_->setFrame(contentView()->bounds());
    myImagesSelectedForegroundView_->setFrame(contentView()->bounds());
}

void MyImagesCollectionViewCell::setImagePromise(const Promise<QImage>& imagePromise) {
    if (!imagePromise_.isNull()) imagePromise_.cancel();
    // Each call gets its own number. A callback whose number is no longer current does nothing:
    // one carrying generation 3 that settles after the cell moved to 4 is ignored.
    const quint64 generation = ++generation_;
    imagePromise_ = imagePromise;
    // Resets what an earlier failure set (dark ground, centred icon) before the placeholder shows.
    setBackgroundColor(Qt::transparent);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setImage(ui::Image::named(QStringLiteral("DefaultThumbnail")));
    if (imagePromise.isNull()) return;
    // The guard turns null if the cell is destroyed before the promise settles, so the callbacks
    // never touch a deleted cell.
    const QPointer<MyImagesCollectionViewCell> guard(this);
    imagePromise
        .then([guard, generation](const QImage& image) {
            if (guard && guard->generation_ == generation)
                guard->imageView_->setImage(ui::Image(image, image.devicePixelRatio()));
        })
        .catchError([guard, generation](const Error&) {
            if (guard && guard->generation_ == generation) guard->showFailure();
        });
}

void MyImagesCollectionViewCell::showFailure() {
    imageView_->setContentMode(ui::ContentMode::Center);
    imageView_->setImage(ui::Image::named(QStringLiteral("my-photos-not-found")));
    setBackgroundColor(QColor::fromRgbF(0.15, 0.15, 0.152, 1));
}

void MyImagesCollectionViewCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    updateForeground();
}

void MyImagesCollectionViewCell::setHighlighted(bool highlighted) {
    ui::CollectionViewCell::setHighlighted(highlighted);
    updateForeground();
}

void MyImagesCollectionViewCell::updateForeground() {
    // The overlay hides only when the cell is neither selected nor highlighted.
    myImagesSelectedForegroundView_->setHidden(!isSelected() && !isHighlighted());
}

}  // namespace tovrin
