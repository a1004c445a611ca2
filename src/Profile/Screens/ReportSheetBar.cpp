/*
 * Draws the report sheet's top bar and lays out its title and buttons; pressBack lets a keyboard
 * escape reuse the back button's action.
 */
#include "Profile/Screens/ReportSheetBar.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

constexpr double ButtonSide = 44;
constexpr double EdgeInset = 4;

}  // namespace

ReportSheetBar::ReportSheetBar(const QString& title, bool hasBackButton, QWidget* parent) : ui::View(parent) {
    titleLabel_ = new ui::Label(title);
    titleLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 17));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    addSubview(titleLabel_);

    if (hasBackButton) {
        backButton_ = new ui::Button();
        backButton_->setImage(ui::Image::named(QStringLiteral("back")));
        backButton_->setTintColor(tovrinGoldenRodColor());
        addSubview(backButton_);
    }
    closeButton_ = new ui::Button();
    closeButton_->setImage(ui::Image::named(QStringLiteral("close")));
    addSubview(closeButton_);
}

void ReportSheetBar::layoutSubviews() {
    const QRectF area = bounds();
    // Buttons are 44-point squares centred vertically, 4 points in from each edge; in a bar 50
    // tall, top is (50-44)/2 = 3.
    const double top = (area.height() - ButtonSide) / 2;
    if (backButton_) backButton_->setFrame(QRectF(EdgeInset, top, ButtonSide, ButtonSide));
    closeButton_->setFrame(QRectF(area.width() - EdgeInset - ButtonSide, top, ButtonSide, ButtonSide));
    const double side = EdgeInset + ButtonSide;
    // The title is inset by button plus margin on both sides, even without a back button, so it
    // stays centred; at 320 wide it spans 48 to 272.
    titleLabel_->setFrame(QRectF(side, 0, std::max(0.0, area.width() - 2 * side), area.height()));
}

bool ReportSheetBar::pressBack() {
    if (!backButton_ || backButton_->isHidden()) return false;
    // The result is whatever the button's accessibility activation reports.
    return backButton_->accessibilityActivate();
}

}  // namespace tovrin
