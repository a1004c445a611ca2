#pragma once

#include "platform/ui/views/Image.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// Shows an image (or its highlighted image while highlighted), placed by the content mode and
// clipped to the bounds.
class ImageView : public View {
    Q_OBJECT
public:
    // A picture is heard only when it has a label.
    QAccessible::Role accessibilityRole() const override;
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);

    const Image& image() const { return image_; }
    void setImage(const Image& image);
    const Image& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    QSizeF intrinsicContentSize() const override;
    // Where the image is drawn within the bounds.
    QRectF imageRect() const;
    // The size of the rendering a paint copies; empty while none is kept.
    QSizeF keptRenderingSize() const {
        return rendered_.pixels.isNull() ? QSizeF() : rendered_.placed.size();
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    // Scales a new image for the paint to come, when the view is placed; a subclass that draws the
    // image its own way has nothing to prepare.
    virtual void prepareRendering();

private:
    // The shown image drawn at the size, ratio and tint of its rectangle, redrawn only when one of
    // them or the image changes: scrolling repaints the same images again and again.
    struct Rendered {
        Image source;
        QRectF placed;
        qreal devicePixelRatio = 0;
        QColor tint;
        QImage pixels;
        bool matches(const Image& image, const QRectF& at, qreal ratio, const QColor& tinted) const;
    };
    // The rendering another view made of the same image, place, ratio and tint, else a new one.
    static Rendered sharedRendering(const Image& image, const QRectF& placed, qreal devicePixelRatio,
                                    const QColor& tint);
    const Image& shownImage() const;
    // The image drawn for its rectangle, and the whole pixel it is copied to: the rendering keeps the
    // rectangle's place within that pixel, so that the copy shows what drawing there would.
    std::pair<const QImage&, QPointF> renderedImage(const QRectF& target, qreal devicePixelRatio);
    static bool isWorthKeeping(const QRectF& target, qreal devicePixelRatio);
    // Whether the kept image is drawn at a new size that differs from the last paint's as well.
    bool isResizing(const QRectF& target, qreal devicePixelRatio) const;

    Image image_;
    Image highlightedImage_;
    bool highlighted_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    Rendered rendered_;
    // The size the last paint drew straight, for a view being resized.
    QSizeF lastDirectSize_;
};

}  // namespace tovrin::ui
