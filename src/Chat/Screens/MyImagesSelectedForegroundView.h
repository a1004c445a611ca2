#pragma once

#include "platform/ui/views/View.h"

namespace tovrin {

namespace ui {
class Label;
}

// What covers a selected photo: the golden tint with a 4 pt golden frame and a check-mark badge in
// the top trailing corner. It takes no touches.
class MyImagesSelectedForegroundView : public ui::View {
    Q_OBJECT
public:
    static constexpr double BorderWidth = 4;
    static constexpr double BadgeFontSize = 14;

    explicit MyImagesSelectedForegroundView(QWidget* parent = nullptr);

    ui::Label* badgeLabel() const { return badgeLabel_; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;

private:
    ui::Label* badgeLabel_;
};

}  // namespace tovrin
