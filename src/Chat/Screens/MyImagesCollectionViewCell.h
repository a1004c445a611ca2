#pragma once

#include <QImage>

#include "platform/promise/Promise.h"
#include "platform/ui/scrolling/CollectionViewCell.h"

namespace tovrin {

namespace ui {
class ImageView;
}

class MyImagesSelectedForegroundView;

// One of the member's chat photos, filling the square; the selection overlay shows while the cell
// is selected or highlighted. A new photo promise cancels the previous one, so a reused cell never
// shows an older photo; one that fails shows "my-photos-not-found" on a dark ground.
class MyImagesCollectionViewCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;

    explicit MyImagesCollectionViewCell(QWidget* parent = nullptr);

    ui::ImageView* imageView() const { return imageView_; }
    MyImagesSelectedForegroundView* myImagesSelectedForegroundView() const {
        return myImagesSelectedForegroundView_;
    }
    const Promise<QImage>& imagePromise() const { return imagePromise_; }
    void setImagePromise(const Promise<QImage>& imagePromise);

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

protected:
    void layoutSubviews() override;

private:
    void updateForeground();
    void showFailure();

    ui::ImageView* imageView_;
    MyImagesSelectedForegroundView* myImagesSelectedForegroundView_;
    Promise<QImage> imagePromise_;
    // Tells a photo that settled before its promise was replaced that the cell moved on.
    quint64 generation_ = 0;
};

}  // namespace tovrin
