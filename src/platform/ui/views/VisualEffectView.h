#pragma once

#include <QImage>

#include "platform/ui/views/View.h"

namespace tovrin::ui {

// A frosted backdrop: what lies behind the view (its superview's earlier subviews and the
// superview itself), grabbed at a quarter of the resolution, blurred and tinted. The grab is taken
// on the next turn of the main queue after the view is laid out, shown or painted (Qt paints it
// whenever what lies beneath changed) and whenever `setNeedsBackdropUpdate` is called, never while
// painting; a grab that finds nothing new repaints nothing.
class VisualEffectView : public View {
public:
    enum class Style { ExtraLight, Light, Dark };

    explicit VisualEffectView(Style style = Style::Light, QWidget* parent = nullptr);

    Style style() const { return style_; }
    void setStyle(Style style);
    // Points of blur.
    double blurRadius() const { return blurRadius_; }
    void setBlurRadius(double radius);

    void setNeedsBackdropUpdate();
    // Grabs and blurs now.
    void updateBackdrop();
    // The blurred grab, at a quarter of the view's pixels (rounded up), opaque where what lies
    // behind is.
    const QImage& backdrop() const { return backdrop_; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;
    void showEvent(QShowEvent* event) override;
    // Also when its backdrop is opaque throughout: a change over it (a tab button fading) then
    // repaints it alone, not the tiles or rows it hides.
    bool fillsBounds() const override;

private:
    QColor tint() const;
    // The backdrop at the view's pixels with the tint over it, made anew when either changes.
    const QImage& composed();

    Style style_;
    double blurRadius_ = 20;
    QImage backdrop_;
    QImage composed_;
    // What the backdrop was blurred from, at what radius.
    QImage grabbed_;
    int grabbedRadius_ = -1;
    bool backdropOpaque_ = false;
    bool updateScheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~VisualEffectView() override { *alive_ = false; }
};

}  // namespace tovrin::ui
