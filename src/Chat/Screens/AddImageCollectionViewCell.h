#pragma once

#include <memory>

#include "Chat/Screens/AddImageCollectionViewCellDelegate.h"
#include "platform/ui/scrolling/CollectionViewCell.h"

namespace tovrin {

namespace ui {
class ImageView;
}

// The grid's first square: a faint outline round the add-photo picture. It takes its touches
// itself (the grid never selects it): highlighted while the finger is on it, the delegate told when
// the finger lifts inside.
class AddImageCollectionViewCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;
    static constexpr double BorderWidth = 2;

    explicit AddImageCollectionViewCell(QWidget* parent = nullptr);

    std::shared_ptr<AddImageCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AddImageCollectionViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    ui::ImageView* addImageImageView() const { return addImageImageView_; }

    void setHighlighted(bool highlighted) override;
    QAccessible::Role accessibilityRole() const override;
    QAccessible::State accessibilityState() const override;
    bool accessibilityActivate() override;

protected:
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;

private:
    bool touchIsInside(const ui::Touches& touches) const;

    std::weak_ptr<AddImageCollectionViewCellDelegate> delegate_;
    ui::ImageView* addImageImageView_;
};

}  // namespace tovrin
