/*
 * Builds an alert or action sheet and lays it out on every layout pass. `loadView` makes a dimmed
 * full-screen view with a box holding a scroll view of title and message, an optional page bar,
 * the text fields and one button per action; a sheet's cancel actions go in a separate cancel box.
 * `loadView` reads the actions and field configurations once, so any added later get no button or
 * field. `viewDidLayoutSubviews` gives buttons, fields and margins their room first, and the texts
 * only what is left. A choice, by tap or escape, dismisses the controller with the fade from
 * `FadeTransition` and then runs the handler.
 */
#include "platform/ui/controllers/AlertController.h"

#include <algorithm>

#include "platform/foundation/Localization.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/text/TextField.h"

namespace tovrin::ui {
namespace {

// Alerts keep this fixed width; a sheet spans the area's width less `SheetMargin` on each side.
constexpr double AlertWidth = 270;
constexpr double ButtonHeight = 44;
constexpr double ButtonTitleMargin = 8;
constexpr double SheetMargin = 8;
constexpr double FadeDuration = 0.2;
// Counted in `fieldsHeight` as well as in the page bar's own frame, so the two stay in step.
constexpr double PageBarHeight = 44;
// Kept free around an alert, so that it never touches the screen's edges.
constexpr double AlertMargin = 20;

// Alerts fade in and out over a dimmed screen.
class FadeTransition : public AnimatedTransitioning {
public:
    // `presenting_` picks which controller's view fades and whether it fades to 1 or to 0.
    explicit FadeTransition(bool presenting) : presenting_(presenting) {}
    double transitionDuration(const TransitionContext*) const override { return FadeDuration; }
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        auto moving = presenting_ ? context->toViewController() : context->fromViewController();
        QPointer<View> view = moving->view();
        // Set to 0 outside the animation, so a presented view fades up from transparent rather
        // than from whatever alpha it had.
        if (presenting_) ViewAnimation::performWithoutAnimation([&] { view->setAlpha(0); });
        const double target = presenting_ ? 1 : 0;
        ViewAnimation::animate(
            FadeDuration,
            [view, target] {
                // The view is held by `QPointer`; a view destroyed before the block runs is
                // skipped.
                if (view) view->setAlpha(target);
            },
            [context, view](bool) {
                // The completion ignores `finished`, so even an interrupted fade completes the
                // transition; alpha goes back to 1, which leaves a dismissed view opaque.
                if (view) view->setAlpha(1);
                context->completeTransition(true);
            });
    }

private:
    bool presenting_;
};

// Stacks the box's pieces from the top; each keeps its own height.
double stack(View* box, const std::vector<View*>& pieces, double top, double width) {
    double y = top;
    for (View* piece : pieces) {
        const double height = piece->frame().height();
        piece->setFrame(QRectF(0, y, width, height));
        y += height;
    }
    return y;
}

// Two buttons stand side by side only while both titles fit; otherwise they stack, the cancel one
// last, as the phone does.
bool fitsHalf(View* piece, double width) {
    // The cast relies on the caller passing only views already found as `Button`. The title is
    // measured with no width limit: for width 270, a title wider than 270 / 2 − 16 = 119 makes
    // both buttons stack.
    Label* title = static_cast<Button*>(piece)->titleLabel();
    return title->sizeThatFits(QSizeF(1e6, 0)).width() <= width / 2 - 2 * ButtonTitleMargin;
}

}  // namespace

AlertController::AlertController(QString title, QString message, Style style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    // With a custom style, the transitioning delegate set in `loadView` supplies the fades.
    setModalPresentationStyle(ModalPresentationStyle::Custom);
}

namespace {
QColor& appearanceTint() {
    // One colour for every controller; a default `QColor` is invalid, which `loadView` reads as no
    // tint.
    static QColor tint;
    return tint;
}
}  // namespace

void AlertController::setAppearanceTintColor(const QColor& color) {
    appearanceTint() = color;
}

QColor AlertController::appearanceTintColor() {
    return appearanceTint();
}

// Once the view exists, the element a screen reader hears is updated at once; a title still takes
// precedence, since the label goes through `accessibilityLabel()`.
void AlertController::setAccessibilityLabel(const QString& label) {
    accessibilityLabel_ = label;
    if (View* heard = sheet_ ? sheet_.data() : box_.data())
        heard->setAccessibilityLabel(accessibilityLabel());
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    actions_.push_back(std::move(action));
}

// Only stored here: `loadView` makes the field and runs the configuration, which may be empty.
void AlertController::addTextField(std::function<void(TextField&)> configure) {
    textFieldConfigurations_.push_back(std::move(configure));
}

// Fields are held as `QPointer`s, so destroyed ones drop out; before the view loads the list is
// empty.
std::vector<TextField*> AlertController::textFields() const {
    std::vector<TextField*> fields;
    for (const auto& field : textFields_) {
        if (field) fields.push_back(field);
    }
    return fields;
}

std::shared_ptr<AnimatedTransitioning> AlertController::animationControllerForPresented(
    const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) {
    return std::make_shared<FadeTransition>(true);
}

std::shared_ptr<AnimatedTransitioning> AlertController::animationControllerForDismissed(
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<FadeTransition>(false);
}

View* AlertController::makeButton(const std::shared_ptr<AlertAction>& action) {
    auto* button = new Button(Button::Type::System);
    button->setTitle(action->title());
    button->setAccessibilityIdentifier(action->title());
    button->setAccessibilityLabel(action->title());
    button->setEnabled(action->isEnabled());
    button->titleLabel()->setFont(action->style() == AlertAction::Style::Cancel ? Font::boldSystemFont(17)
                                                                                : Font::systemFont(17));
    if (action->style() == AlertAction::Style::Destructive) button->setTitleColor(QColor(255, 59, 48));
    // Read by `viewDidLayoutSubviews` to put the cancel button last when two alert buttons stack.
    button->setProperty("alertCancel", action->style() == AlertAction::Style::Cancel);
    button->setBorder(0.5, QColor(0, 0, 0, 40));
    // Only the height is fixed here; the layout pass sets the position and width.
    button->setFrame(QRectF(0, 0, 0, ButtonHeight));
    std::weak_ptr<AlertAction> chosen = action;
    // Both the controller and the action are held weakly, so the button keeps neither alive; a tap
    // after either is gone does nothing.
    button->addTarget(Control::TouchUpInside, [weak = weakSelf<AlertController>(), chosen](Control&) {
        auto self = weak.lock();
        auto action = chosen.lock();
        if (self && action) self->choose(action);
    });
    return button;
}

void AlertController::loadView() {
    // Makes this controller's own `animationControllerFor…` methods supply the fades.
    setTransitioningDelegate(sharedSelf<AlertController>());
    auto* dimming = new View();
    dimming->setBackgroundColor(QColor(0, 0, 0, 102));
    if (appearanceTint().isValid()) dimming->setTintColor(appearanceTint());
    setView(dimming);
    // A sheet's boxes (its actions, and its cancel apart below them) stand in one view, so a screen
    // reader hears the cancel inside the dialog.
    if (style_ == Style::ActionSheet) sheet_ = new View(dimming);
    // In a sheet, the box sits inside `sheet_`; in an alert, directly on the dimming view.
    box_ = new View(sheet_ ? sheet_.data() : dimming);
    box_->setBackgroundColor(QColor(248, 248, 248));
    box_->setCornerRadius(13);
    View* heard = sheet_ ? sheet_.data() : box_.data();
    heard->setAccessibilityIdentifier(style_ == Style::Alert ? QStringLiteral("Alert")
                                                             : QStringLiteral("ActionSheet"));
    // Heard as an alert (a sheet as a dialog) named by its title and described by its message; its
    // texts and buttons stay inside it.
    heard->setAccessibilityRole(style_ == Style::Alert ? QAccessible::AlertMessage : QAccessible::Dialog);
    heard->setAccessibilityLabel(accessibilityLabel());
    // The hint starts as the first page; `showMessagePage` replaces it as pages change.
    heard->setAccessibilityHint(LongText::page(message_, 0));
    texts_ = new ScrollView(box_);
    texts_->setBackgroundColor(Qt::transparent);
    texts_->setAccessibilityIdentifier(QStringLiteral("AlertText"));
    // An empty text makes no label and returns null, so `messageLabel_` is null for an alert
    // without a message. Labels are flagged `alertText` so that `layOutTexts` skips every other
    // subview of the scroll view.
    auto addLabel = [this](const QString& text, const QFont& font) -> Label* {
        if (text.isEmpty()) return nullptr;
        auto* label = new Label(text);
        texts_->addSubview(label);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(Qt::AlignCenter);
        label->setProperty("alertText", true);
        return label;
    };
    addLabel(LongText::beginning(alertTitle_), Font::boldSystemFont(style_ == Style::Alert ? 17 : 13));
    messageLabel_ = addLabel(LongText::page(message_, 0), Font::systemFont(13));
    if (numberOfMessagePages() > 1) makeMessagePageBar();
    for (const auto& configure : textFieldConfigurations_) {
        // Fields sit in the box, not in the scroll view, so they stay put while the texts scroll.
        auto* field = new TextField(box_);
        field->setBorderStyle(TextField::BorderStyle::Line);
        field->setFrame(QRectF(0, 0, 0, 30));
        if (configure) configure(*field);
        textFields_.push_back(field);
    }
    for (const auto& action : actions_) {
        // Only a sheet separates its cancel actions; an alert keeps every button in the box. The
        // cancel box is made once and shared by all cancel actions.
        const bool separate = style_ == Style::ActionSheet && action->style() == AlertAction::Style::Cancel;
        if (separate && !cancelBox_) {
            cancelBox_ = new View(sheet_);
            cancelBox_->setBackgroundColor(Qt::white);
            cancelBox_->setCornerRadius(13);
        }
        View* button = makeButton(action);
        (separate ? cancelBox_ : box_)->addSubview(button);
    }
}

qsizetype AlertController::numberOfMessagePages() const {
    return LongText::numberOfPages(message_);
}

void AlertController::makeMessagePageBar() {
    pageBar_ = new View(box_);
    auto makeButton = [this](const char* title, qsizetype step) {
        auto* button = new Button(Button::Type::System, pageBar_);
        const QString text = localizedString(title);
        button->setTitle(text);
        button->setAccessibilityIdentifier(text);
        button->setAccessibilityLabel(text);
        button->titleLabel()->setFont(Font::systemFont(15));
        button->addTarget(Control::TouchUpInside, [weak = weakSelf<AlertController>(), step](Control&) {
            // The step is −1 or +1; `showMessagePage` clamps it, so a tap at either end stays on
            // that page.
            if (auto self = weak.lock()) self->showMessagePage(self->messagePage_ + step);
        });
        return button;
    };
    previousPageButton_ = makeButton("Previous", -1);
    pageLabel_ = new Label(pageBar_);
    pageLabel_->setFont(Font::systemFont(13));
    pageLabel_->setTextAlignment(Qt::AlignCenter);
    nextPageButton_ = makeButton("Next", 1);
    // Fills the page label and the buttons' enabled states for the current page.
    showMessagePage(messagePage_);
}

void AlertController::showMessagePage(qsizetype page) {
    // Clamped before anything else, so an index set before the view loads is kept, bounded: with 3
    // pages, 5 becomes 2 and −1 becomes 0.
    messagePage_ = std::clamp<qsizetype>(page, 0, numberOfMessagePages() - 1);
    // Without the label or the bar, only the index is kept; `makeMessagePageBar` shows it once it
    // runs.
    if (!messageLabel_ || !pageBar_) return;
    const QString text = LongText::page(message_, messagePage_);
    messageLabel_->setText(text);
    View* heard = sheet_ ? sheet_.data() : box_.data();
    heard->setAccessibilityHint(text);
    pageLabel_->setText(localizedString("Page %1 of %2").arg(messagePage_ + 1).arg(numberOfMessagePages()));
    previousPageButton_->setEnabled(messagePage_ > 0);
    nextPageButton_->setEnabled(messagePage_ + 1 < numberOfMessagePages());
    // A new page starts scrolled to its top.
    texts_->setContentOffset(QPointF(0, 0));
    // A new page may differ in height, so the layout pass runs again.
    view()->setNeedsLayout();
}

double AlertController::layOutTexts(double width) {
    double y = 0;
    for (View* piece : texts_->subviews()) {
        auto* label = qobject_cast<Label*>(piece);
        if (!label || !label->property("alertText").toBool()) continue;
        // Each label gets 16 on either side and 8 of extra height: at width 270 a label is 238
        // wide, and one that fits in 40 gets a 48-high frame. Without labels the result is 0.
        const double height = label->sizeThatFits(QSizeF(width - 32, 0)).height() + 8;
        label->setFrame(QRectF(16, y, width - 32, height));
        y += height;
    }
    texts_->setContentSize(QSizeF(width, y));
    return y;
}

void AlertController::viewDidLayoutSubviews() {
    // Does nothing until `loadView` has made the box.
    if (!box_) return;
    const QRectF area = view()->bounds();
    const double width = style_ == Style::Alert ? AlertWidth : area.width() - 2 * SheetMargin;
    std::vector<View*> buttons;
    for (View* piece : box_->subviews()) {
        // Only the box's direct subviews count, which leaves out the cancel box's buttons and the
        // page bar's Previous and Next.
        if (qobject_cast<Button*>(piece)) buttons.push_back(piece);
    }
    const double textsHeight = layOutTexts(width);
    const bool hasTexts = textsHeight > 0;
    // The buttons' rows, the fields and the cancel box come first; the texts get what is left.
    const double fieldsHeight = 38.0 * double(textFields().size()) + (pageBar_ ? PageBarHeight : 0);
    const bool sideBySide = style_ == Style::Alert && buttons.size() == 2 && fitsHalf(buttons[0], width) &&
                            fitsHalf(buttons[1], width);
    const double buttonsHeight = ButtonHeight * double(sideBySide ? 1 : buttons.size());
    // Each subview of the cancel box counts as one button row, plus the gap above the box.
    const double cancelHeight =
        cancelBox_ ? ButtonHeight * double(cancelBox_->subviews().size()) + SheetMargin : 0;
    const double margin = style_ == Style::Alert ? 2 * AlertMargin : 2 * SheetMargin + topLayoutGuideLength();
    const double padding = hasTexts || !textFields_.empty() ? 24 : 0;
    // E.g. a 600-high area and an alert with two stacked buttons and no fields: 600 − 40 − 88 − 24
    // = 448 for texts; 500 of text shows 448 and scrolls.
    const double room = area.height() - margin - cancelHeight - buttonsHeight - fieldsHeight - padding;
    // Never negative, even when the buttons alone overrun the screen.
    const double shownTexts = std::max(0.0, std::min(textsHeight, room));
    texts_->setFrame(QRectF(0, 12, width, shownTexts));
    texts_->setScrollEnabled(shownTexts < textsHeight);
    double y = 12 + shownTexts;
    if (pageBar_) {
        pageBar_->setFrame(QRectF(0, y, width, PageBarHeight));
        const double third = width / 3;
        previousPageButton_->setFrame(QRectF(0, 0, third, PageBarHeight));
        pageLabel_->setFrame(QRectF(third, 0, third, PageBarHeight));
        nextPageButton_->setFrame(QRectF(2 * third, 0, third, PageBarHeight));
        y += PageBarHeight;
    }
    for (const auto& field : textFields_) {
        if (!field) continue;
        field->setFrame(QRectF(16, y + 4, width - 32, 30));
        y += 38;
    }
    // Adds the padding under the texts, or, with neither texts nor fields, takes back the top
    // offset of 12 so the buttons start at 0.
    y += !hasTexts && textFields_.empty() ? -12 : 12;
    if (sideBySide) {
        buttons[0]->setFrame(QRectF(0, y, width / 2, ButtonHeight));
        buttons[1]->setFrame(QRectF(width / 2, y, width / 2, ButtonHeight));
        y += ButtonHeight;
    } else if (style_ == Style::Alert && buttons.size() == 2) {
        // Two alert buttons that don't fit are swapped so that the cancel one stacks second.
        if (buttons[0]->property("alertCancel").toBool()) std::swap(buttons[0], buttons[1]);
        // Read as it stands: the cancel one last.
        buttons[1]->raise();
        y = stack(box_, buttons, y, width);
    } else {
        y = stack(box_, buttons, y, width);
    }
    if (style_ == Style::Alert) {
        // Centred in the area at the height the stack reached.
        box_->setFrame(QRectF((area.width() - width) / 2, (area.height() - y) / 2, width, y));
        return;
    }
    // The cancel buttons stack from the top of their own box.
    const double cancelStack = cancelBox_ ? stack(cancelBox_, cancelBox_->subviews(), 0, width) : 0;
    const double height = y + (cancelBox_ ? SheetMargin + cancelStack : 0);
    // The sheet is anchored to the bottom edge: box, gap and cancel box in one view `height` tall.
    sheet_->setFrame(QRectF(SheetMargin, area.height() - SheetMargin - height, width, height));
    box_->setFrame(QRectF(0, 0, width, y));
    if (cancelBox_) cancelBox_->setFrame(QRectF(0, y + SheetMargin, width, cancelStack));
}

bool AlertController::accessibilityPerformEscape() {
    // Takes the first enabled cancel action in the order they were added; none leaves the alert up
    // and answers false.
    for (const auto& action : actions_) {
        if (action->style() != AlertAction::Style::Cancel || !action->isEnabled()) continue;
        choose(action);
        return true;
    }
    return false;
}

void AlertController::choose(const std::shared_ptr<AlertAction>& action) {
    // `chosen_` turns away a second choice until the dismissal is done; a disabled action is never
    // run.
    if (chosen_ || !action->isEnabled()) return;
    chosen_ = true;
    auto self = sharedSelf<AlertController>();
    // `self` is captured so the controller outlives the dismissal. The handler runs only after the
    // dismissal, with `chosen_` reset so the controller can be chosen from again.
    dismissViewController(true, [self, action] {
        self->chosen_ = false;
        if (action->handler()) action->handler()(*action);
    });
}

}  // namespace tovrin::ui
