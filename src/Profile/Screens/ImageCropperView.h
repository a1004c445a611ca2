#pragma once

#include <QPointer>

#include "platform/ui/views/View.h"

namespace tovrin {

// The red triangle in the crop frame's bottom-right corner, 22 × 22 points; its touch area reaches
// one handle size beyond its right and bottom edges.
class ImageCropperHandleView : public ui::View {
    Q_OBJECT
public:
    static constexpr double Side = 22;

    explicit ImageCropperHandleView(QWidget* parent = nullptr);

    QSizeF intrinsicContentSize() const override { return QSizeF(Side, Side); }
    bool pointInside(const QPointF& point) const override;
    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override { return QStringLiteral("Crop Handle"); }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
};

// The crop frame: a bordered rectangle holding its corner handle. It takes no touches itself.
class ImageCropperView : public ui::View {
    Q_OBJECT
public:
    explicit ImageCropperView(QWidget* parent = nullptr);

    ImageCropperHandleView* handleBR() const { return handleBR_; }

protected:
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<ImageCropperHandleView> handleBR_;
};

}  // namespace tovrin
