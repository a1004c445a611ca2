#pragma once

#include <QPointer>
#include <functional>

#include "platform/ui/views/View.h"

namespace tovrin {

// The red triangle in the crop frame's bottom-right corner, 22 × 22 points; its touch area reaches
// one handle size beyond its right and bottom edges. Heard as a slider valued by the frame's size,
// whose steps (and the arrow keys on it) resize the frame as a drag of the handle would.
class ImageCropperHandleView : public ui::View {
    Q_OBJECT
public:
    static constexpr double Side = 22;
    // How far one step drags the handle, in points each way.
    static constexpr double Step = 10;

    explicit ImageCropperHandleView(QWidget* parent = nullptr);

    QSizeF intrinsicContentSize() const override { return QSizeF(Side, Side); }
    bool pointInside(const QPointF& point) const override;
    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override { return QStringLiteral("Crop Handle"); }
    QAccessible::Role accessibilityRole() const override { return QAccessible::Slider; }
    QString accessibilityValue() const override;
    void accessibilityIncrement() override { drag(Step); }
    void accessibilityDecrement() override { drag(-Step); }
    // What a drag of the handle by `by` points each way does.
    void setDragHandler(std::function<void(double by)> handler) { dragged_ = std::move(handler); }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void drag(double by);

    std::function<void(double)> dragged_;
};

// The crop frame: a bordered rectangle holding its corner handle. Its touches and its handle's go
// on to the screen, which drags them.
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
