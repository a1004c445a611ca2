/*
 * Builds the filter bar: a tappable container holding the status strip above a hairline, and below
 * them the option rows, which are an optional My Type row with its Edit button and hairline, then
 * the Online Now row. setState switches among the small, normal and expanded looks by changing
 * constraint constants, the strip's transform, the background and the hairline's alpha. Taps,
 * buttons and escape are passed to the delegate and never change the state here. layoutParts holds
 * the geometry once, serving both layoutSubviews, which applies the frames, and sizeThatFits,
 * which only measures.
 */
#include "Cascade/Filter/Screens/FiltersView.h"

#include <algorithm>
#include <cmath>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/HairlineView.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Device.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/text/Label.h"

namespace tovrin {
namespace {

// Where the container starts: above the bar's top edge, where the bar clips it.
constexpr double ContainerTop = -10;
// How far above its top edge a small bar still takes a touch.
constexpr double SmallTouchMargin = 10;
// In the small state the strip is drawn at 85%, and topBarHeight shrinks by the same factor.
constexpr double SmallScale = 0.85;
constexpr double SmallShift = 3;
// The vertical gap between the hairline above a row and the row itself.
constexpr double RowSpacing = 16;
constexpr double MyTypeHairlineSpacing = 17;
constexpr double ButtonLeft = 12;
constexpr double EditGap = 10;
constexpr double EditRight = 20;
constexpr double MyTypeHairlineLeft = 42;
constexpr double TitleGap = 14;
constexpr double TitleRaise = 2;

// White at the given opacity; used for both hairlines and the normal background.
QColor whiteAt(double alpha) {
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

// A check circle with its title after it, both against the left edge.
class OnOffButton : public ui::Button {
public:
    // A custom button, so the layoutSubviews below alone places the image and the title.
    OnOffButton() : ui::Button(ui::Button::Type::Custom) {}

    // A switch to a screen reader: checked while on.
    QAccessible::State accessibilityState() const override {
        QAccessible::State state = ui::Button::accessibilityState();
        state.checkable = true;
        state.checked = isSelected();
        return state;
    }

protected:
    void layoutSubviews() override {
        // The image keeps its own size and is centred vertically. A hidden image takes no width,
        // so the title then starts at the content's left edge plus the gap.
        const QRectF content = contentEdgeInsets().inset(bounds());
        const QSizeF image = imageView()->isHidden() ? QSizeF() : imageView()->image().size();
        imageView()->setFrame(QRectF(content.left(), content.top() + (content.height() - image.height()) / 2,
                                     image.width(), image.height()));
        const double titleLeft = content.left() + image.width() + TitleGap;
        // The title is lifted by 2 points and made taller by the same amount, so its bottom stays
        // where it was; the width clamps at zero on a narrow button.
        titleLabel()->setFrame(QRectF(titleLeft, content.top() - TitleRaise,
                                      std::max(0.0, content.right() - titleLeft),
                                      content.height() + TitleRaise));
    }
};

}  // namespace

// The device chooses the strip's text size; with none given, the current one is used.
FiltersView::FiltersView(std::shared_ptr<Device> device, QWidget* parent)
    : View(parent), device_(device ? std::move(device) : Device::current()) {
    // Qt clips every view to its parent: the bar clips the container that starts above it.
    containerView_ = new ui::View();
    containerView_->setAccessibilityIdentifier(QStringLiteral("filtersContainerView"));
    containerView_->setBackgroundColor(Qt::transparent);
    containerView_->setIsAccessibilityElement(true);
    containerView_->setAccessibilityLabel(localizedString("Filter Bar"));
    // A tap on the bar shows or hides its options.
    containerView_->setAccessibilityRole(QAccessible::PushButton);
    addSubview(containerView_);
    // The QPointer guard makes every callback do nothing once the view has been destroyed.
    const QPointer<FiltersView> guard(this);
    tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([guard](ui::GestureRecognizer&) {
        if (guard) guard->containerTapped();
    });
    containerView_->addGestureRecognizer(tapGestureRecognizer_);

    filterStatusView_ = new FilterStatusView(device_);
    filterStatusView_->setAccessibilityIdentifier(QStringLiteral("filterStatusView"));
    filterStatusView_->setUserInteractionEnabled(false);
    containerView_->addSubview(filterStatusView_);
    // layoutParts reads these constants directly: top is the strip's offset inside the container,
    // and bottom is the space below the strip.
    topFilterStatusViewConstraint_ = std::make_shared<ui::LayoutConstraint>(
        14, ui::LayoutConstraint::Required, QStringLiteral("statusTop"));
    bottomFilterStatusViewConstraint_ = std::make_shared<ui::LayoutConstraint>(
        7, ui::LayoutConstraint::Required, QStringLiteral("statusBottom"));
    // Starts inactive. Only the expanded state turns it on, and sizeThatFits counts the option
    // rows only while it is active. Its negative constant becomes extra height below the last row.
    bottomConstraint_ = std::make_shared<ui::LayoutConstraint>(-17, 750, QStringLiteral("bottom"));
    bottomConstraint_->setActive(false);
    addConstraint(topFilterStatusViewConstraint_);
    addConstraint(bottomFilterStatusViewConstraint_);
    addConstraint(bottomConstraint_);

    statusHairlineView_ = new HairlineView();
    statusHairlineView_->setAccessibilityIdentifier(QStringLiteral("statusHairlineView"));
    statusHairlineView_->setTintColor(whiteAt(0.2));
    addSubview(statusHairlineView_);

    // Builds only the Online Now row at first; the My Type rows arrive with
    // setMyTypeEnabled(true).
    setUpExpandedContentAndIncludeMyType(false);
    // setState ignores a state equal to the current one, so the normal look is applied only if
    // state_ differs at this point.
    setState(NormalState);
    updateUI();
}

FiltersView::~FiltersView() = default;

ui::Button* FiltersView::onOffButtonWithTitle(const QString& title) {
    auto* button = new OnOffButton();
    button->setTitle(title, ui::Control::Normal);
    button->setTitleColor(tovrinOffWhiteColor(), ui::Control::Normal);
    button->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
    button->titleLabel()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The off image is for normal; the on image is for selected, highlighted and both, so a
    // pressed button already shows as checked.
    button->setImage(ui::Image::named(QStringLiteral("check-circle-off")), ui::Control::Normal);
    const ui::Image on = ui::Image::named(QStringLiteral("check-circle-on"));
    button->setImage(on, ui::Control::Selected);
    button->setImage(on, ui::Control::Highlighted);
    button->setImage(on, ui::Control::Selected | ui::Control::Highlighted);
    // Counted in the button's fitting width; the layout above places the title by them.
    button->setTitleEdgeInsets(ui::EdgeInsets{-TitleRaise, TitleGap, 0, 0});
    return button;
}

void FiltersView::setUpExpandedContentAndIncludeMyType(bool includeMyType) {
    // Every option part, Online Now included, is taken down before the rows are rebuilt.
    for (QPointer<ui::View> part :
         {QPointer<ui::View>(myTypeButton_), QPointer<ui::View>(editMyTypeButton_),
          QPointer<ui::View>(myTypeHairlineView_), QPointer<ui::View>(onlineNowButton_)}) {
        if (!part) continue;
        part->removeFromSuperview();
        // A button may be rebuilt from its own tap: it goes once that event is over.
        part->deleteLater();
    }
    const QPointer<FiltersView> guard(this);
    if (includeMyType) {
        myTypeButton_ = onOffButtonWithTitle(localizedString("My Type"));
        myTypeButton_->setAccessibilityIdentifier(QStringLiteral("myTypeButton"));
        myTypeButton_->addTarget(ui::Control::TouchUpInside, [guard](ui::Control&) {
            if (!guard) return;
            if (auto delegate = guard->delegate()) delegate->filtersViewMyTypeButtonWasTapped(*guard);
        });
        addSubview(myTypeButton_);
        editMyTypeButton_ = new ui::Button(ui::Button::Type::System);
        editMyTypeButton_->setAccessibilityIdentifier(QStringLiteral("editMyTypeButton"));
        editMyTypeButton_->setTitle(localizedString("Edit"), ui::Control::Normal);
        editMyTypeButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
        editMyTypeButton_->addTarget(ui::Control::TouchUpInside, [guard](ui::Control&) {
            if (!guard) return;
            if (auto delegate = guard->delegate()) delegate->filtersViewEditMyTypeButtonWasTapped(*guard);
        });
        addSubview(editMyTypeButton_);
        myTypeHairlineView_ = new HairlineView();
        myTypeHairlineView_->setAccessibilityIdentifier(QStringLiteral("myTypeHairlineView"));
        myTypeHairlineView_->setTintColor(whiteAt(0.2));
        addSubview(myTypeHairlineView_);
    } else {
        // Cleared so that layoutParts skips the My Type row and updateUI skips its button.
        myTypeButton_ = nullptr;
        editMyTypeButton_ = nullptr;
        myTypeHairlineView_ = nullptr;
    }
    // Online Now is always rebuilt last, so it lies above the My Type parts in subview order.
    onlineNowButton_ = onOffButtonWithTitle(localizedString("Online Now"));
    onlineNowButton_->setAccessibilityIdentifier(QStringLiteral("onlineNowButton"));
    onlineNowButton_->addTarget(ui::Control::TouchUpInside, [guard](ui::Control&) {
        if (!guard) return;
        if (auto delegate = guard->delegate()) delegate->filtersViewOnlineNowButtonWasTapped(*guard);
    });
    addSubview(onlineNowButton_);
    setNeedsLayout();
}

void FiltersView::setState(unsigned state) {
    if (state == state_) return;
    state_ = state;
    if (state == SmallState) {
        showSmallState();
    } else if (state == ExpandedState) {
        showExpandedState();
    } else {
        showNormalState();
    }
    // The hint offers to hide the options only while expanded.
    containerView_->setAccessibleDescription(state == ExpandedState ? localizedString("Hide options")
                                                                    : localizedString("Show options"));
}

void FiltersView::showSmallState() {
    filterStatusView_->setUp(true);
    topFilterStatusViewConstraint_->setConstant(14);
    // Scaled about its centre, then moved down by the shift scaled with it.
    filterStatusView_->setTransform(ui::Transform{SmallScale, SmallScale, 0, SmallShift * SmallScale});
    // A dark, mostly see-through background for the small bar.
    setBackgroundColor(QColor::fromRgbF(0.035f, 0.037f, 0.037f, 0.25f));
    bottomConstraint_->setActive(false);
}

void FiltersView::showNormalState() {
    filterStatusView_->setUp(true);
    topFilterStatusViewConstraint_->setConstant(15);
    filterStatusView_->setTransform(ui::Transform::identity());
    setBackgroundColor(whiteAt(0.05));
    statusHairlineView_->setAlpha(0);
    bottomConstraint_->setActive(false);
}

void FiltersView::showExpandedState() {
    // Expanded turns the caret down, while the small and normal states point it up.
    filterStatusView_->setUp(false);
    // The strip sits lower in the expanded bar, 20 points from the container's top instead of 14
    // or 15.
    topFilterStatusViewConstraint_->setConstant(20);
    filterStatusView_->setTransform(ui::Transform::identity());
    setBackgroundColor(tovrinGrayBlack1Color());
    statusHairlineView_->setAlpha(1);
    bottomConstraint_->setConstant(-14);
    // Turning this on makes sizeThatFits report the full height of the option rows plus 14 points.
    bottomConstraint_->setActive(true);
    bottomFilterStatusViewConstraint_->setConstant(13);
}

void FiltersView::setFilterByMyType(bool on) {
    filterByMyType_ = on;
    updateUI();
}

void FiltersView::setFilterByOnlineNow(bool on) {
    filterByOnlineNow_ = on;
    updateUI();
}

void FiltersView::setMyTypeEnabled(bool enabled) {
    myTypeEnabled_ = enabled;
    // Rebuilds the option rows with or without the My Type row.
    setUpExpandedContentAndIncludeMyType(enabled);
}

bool FiltersView::isFilterStatusViewHidden() const {
    return filterStatusView_->isHidden();
}

void FiltersView::setFilterStatusViewHidden(bool hidden) {
    filterStatusView_->setHidden(hidden);
}

void FiltersView::updateUI() {
    if (myTypeButton_) myTypeButton_->setSelected(filterByMyType_);
    if (onlineNowButton_) onlineNowButton_->setSelected(filterByOnlineNow_);
    // The strip reads ON when either filter is on.
    filterStatusView_->setFilterEnabled(filterByMyType_ || filterByOnlineNow_);
    containerView_->setAccessibilityValue(filterStatusView_->isFilterEnabled()
                                              ? localizedString("Filters On")
                                              : localizedString("Filters Off"));
    setNeedsLayout();
}

double FiltersView::topBarHeight() const {
    // For example, a strip 16 points high gives 26, and in the small state ceil(26 × 0.85) = 23.
    double height = filterStatusView_->intrinsicContentSize().height() + 10;
    if (state_ == SmallState) height *= SmallScale;
    return std::ceil(height);
}

void FiltersView::resetState() {
    if (auto delegate = this->delegate()) delegate->filtersViewWantsToResetState(*this);
}

bool FiltersView::accessibilityPerformEscape() {
    // Escape is consumed only while expanded; in other states the return value of false lets it go
    // on elsewhere.
    if (state_ != ExpandedState) return false;
    if (auto delegate = this->delegate()) delegate->filtersViewWantsToResetState(*this);
    return true;
}

void FiltersView::containerTapped() {
    if (auto delegate = this->delegate()) delegate->filtersViewWasTappedOnTop(*this);
}

bool FiltersView::pointInside(const QPointF& point) const {
    QRectF area(QPointF(0, 0), bounds().size());
    // A small bar also takes touches up to 10 points above its top edge.
    if (state_ == SmallState) area.setTop(-SmallTouchMargin);
    return area.contains(point);
}

// Computes every frame from the width alone. With apply false it only measures, returning the
// bottom of the Online Now row, so the measured and laid-out heights agree.
double FiltersView::layoutParts(double width, bool apply) const {
    const QSizeF strip = filterStatusView_->intrinsicContentSize();
    const double stripTop = topFilterStatusViewConstraint_->constant();
    const double containerHeight = stripTop + strip.height() + bottomFilterStatusViewConstraint_->constant();
    // For example, in the normal state a 16-point strip gives 15 + 16 + 7 = 38, so the hairline
    // sits at 28 and the first row at y = 45.
    const double hairlineTop = ContainerTop + containerHeight;
    double y = hairlineTop + 1 + RowSpacing;
    if (apply) {
        containerView_->setFrame(QRectF(0, ContainerTop, width, containerHeight));
        filterStatusView_->setFrame(
            QRectF(std::round((width - strip.width()) / 2), stripTop, strip.width(), strip.height()));
        statusHairlineView_->setFrame(QRectF(0, hairlineTop, width, 1));
    }
    // The My Type row is laid out only when all three of its parts exist.
    if (myTypeButton_ && editMyTypeButton_ && myTypeHairlineView_) {
        const QSizeF myType = myTypeButton_->sizeThatFits(QSizeF());
        const QSizeF edit = editMyTypeButton_->sizeThatFits(QSizeF());
        // Edit sits 20 points from the right edge; My Type fills from 12 points in to 10 points
        // short of Edit.
        const double editLeft = width - EditRight - edit.width();
        if (apply) {
            myTypeButton_->setFrame(
                QRectF(ButtonLeft, y, std::max(0.0, editLeft - EditGap - ButtonLeft), myType.height()));
            // Edit is centred vertically on the My Type row.
            editMyTypeButton_->setFrame(
                QRectF(editLeft, y + (myType.height() - edit.height()) / 2, edit.width(), edit.height()));
        }
        y += myType.height() + MyTypeHairlineSpacing;
        if (apply)
            myTypeHairlineView_->setFrame(
                QRectF(MyTypeHairlineLeft, y, std::max(0.0, width - MyTypeHairlineLeft), 1));
        // Past the row's hairline and the gap, to where Online Now begins.
        y += 1 + RowSpacing;
    }
    // Online Now runs from 12 points in to the right edge.
    const QSizeF onlineNow = onlineNowButton_->sizeThatFits(QSizeF());
    if (apply)
        onlineNowButton_->setFrame(
            QRectF(ButtonLeft, y, std::max(0.0, width - ButtonLeft), onlineNow.height()));
    return y + onlineNow.height();
}

void FiltersView::layoutSubviews() {
    View::layoutSubviews();
    layoutParts(bounds().width(), true);
}

QSizeF FiltersView::sizeThatFits(const QSizeF& size) const {
    // A zero or negative width given falls back to the bar's own width.
    const double width = size.width() > 0 ? size.width() : bounds().width();
    // Without the expanded rows, the height is just the top bar's height.
    if (!bottomConstraint_->isActive()) return QSizeF(width, topBarHeight());
    // Expanded: the rows' bottom plus 14 points, rounded up. For example, rows ending at 120.4
    // give 135.
    return QSizeF(width, std::ceil(layoutParts(width, false) - bottomConstraint_->constant()));
}

}  // namespace tovrin
