/*
 * Builds the pieces the account forms share and wires their fields to the keyboard. The static
 * factories style the root and scroll view, the labels, fields and buttons. setFields chains
 * Return from field to field and reports each edit. observeKeyboard records the keyboard's top
 * edge in a Keyboard record shared with every field's begin-editing handler, so reveal can scroll
 * the focused field clear of the keyboard. Handlers hold that record weakly and do nothing once
 * the form is gone. AccountFormColumn stacks rows down from the top margin.
 */
#include "UserInterface/AccountForm.h"

#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin {

// Shared between the form and its handlers; the QPointer turns null if the scroll view is
// destroyed, and reveal then does nothing.
struct AccountForm::Keyboard {
    QPointer<ui::ScrollView> scrollView;
    // The keyboard's top edge in the window, while it shows.
    std::optional<double> top;
};

ui::View* AccountForm::makeRoot(QPointer<ui::ScrollView>& scrollView) {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    scrollView = new ui::ScrollView();
    scrollView->setAccessibilityIdentifier(QStringLiteral("textFieldsScrollView"));
    root->addSubview(scrollView);
    return root;
}

ui::Label* AccountForm::makeEmailLabel() {
    auto* label = new ui::Label();
    label->setTextColor(tovrinOffWhiteColor());
    label->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 16));
    label->setAccessibilityIdentifier(QStringLiteral("emailLabel"));
    return label;
}

TextFieldWithError* AccountForm::makeField(const QString& placeholder, bool secure,
                                           const QString& identifier) {
    auto* field = new TextFieldWithError(placeholder, tovrinFont(QStringLiteral("DIN OT"), 16), QRectF());
    field->setSecureTextEntry(secure);
    field->setBackgroundColor(tovrinGrayBlack1Color());
    field->setTextColor(tovrinOffWhiteColor());
    field->setCornerRadius(4);
    if (!identifier.isEmpty()) field->setAccessibilityIdentifier(identifier);
    return field;
}

ui::Button* AccountForm::makePrimaryButton(const QString& title, const QString& identifier) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    button->setTitle(title);
    button->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    button->setAccessibilityIdentifier(identifier);
    showReadyLook(*button, false);
    return button;
}

void AccountForm::showReadyLook(ui::Button& button, bool ready) {
    button.setBackgroundColor(ready ? tovrinGoldenRodColor() : tovrinGrayBlack3Color());
    button.setTitleColor(ready ? tovrinGrayBlack1Color() : tovrinOffWhiteColor());
}

std::shared_ptr<ui::BarButtonItem> AccountForm::makeBackButton(std::weak_ptr<ui::ViewController> screen) {
    auto item = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                    ui::BarButtonItem::Style::Plain, [screen] {
                                                        // The item holds the screen only weakly, so the
                                                        // button never keeps it alive; once it is gone a tap
                                                        // does nothing.
                                                        auto self = screen.lock();
                                                        if (!self) return;
                                                        if (auto navigation = self->navigationController())
                                                            navigation->popViewControllerAnimated(true);
                                                    });
    // Only a chevron shows; a screen reader says what it does.
    item->setAccessibilityLabel(localizedString("Back"));
    item->setBackItem(true);
    return item;
}

void AccountForm::setBottomInsets(ui::ScrollView& scrollView, double bottom) {
    // Content and indicator insets get the same value, so the scroll bar ends where the content
    // does.
    const ui::EdgeInsets insets{0, 0, bottom, 0};
    scrollView.setContentInset(insets);
    scrollView.setScrollIndicatorInsets(insets);
}

bool AccountForm::isShown(const ui::ViewController& screen) {
    // A screen still sliding in already counts as shown, while one that is disappearing does not.
    const auto appearance = screen.appearance();
    return appearance == ui::ViewController::Appearance::Appeared ||
           appearance == ui::ViewController::Appearance::Appearing;
}

void AccountForm::setFields(std::vector<QPointer<TextFieldWithError>> fields, std::function<void()> edited) {
    fields_ = std::move(fields);
    // Written as index + 1 < size so an empty list makes no loop and no unsigned underflow. With
    // three fields, Return on 0 focuses 1 and Return on 1 focuses 2, while the last gets no
    // target.
    for (size_t index = 0; index + 1 < fields_.size(); ++index) {
        fields_[index]->addTarget(ui::Control::EditingDidEndOnExit,
                                  [next = fields_[index + 1]](ui::Control&) {
                                      if (next) next->becomeFirstResponder();
                                  });
    }
    // Made here as well as in observeKeyboard, so either call may come first; both share one
    // record, which the begin handlers capture weakly.
    if (!keyboard_) keyboard_ = std::make_shared<Keyboard>();
    for (const auto& field : fields_) {
        field->addTarget(ui::Control::EditingChanged, [edited](ui::Control&) { edited(); });
        field->addTarget(ui::Control::EditingDidBegin,
                         [keyboard = std::weak_ptr<Keyboard>(keyboard_)](ui::Control& sender) {
                             // Focusing a field the keyboard already covers scrolls it up; until a
                             // show notification sets top, reveal returns at once.
                             if (auto shown = keyboard.lock()) reveal(*shown, &sender);
                         });
        field->setAttributedPlaceholder(tvr_attributedPlaceholder(field->placeholder()));
    }
}

std::shared_ptr<KeyboardAccessoryView> AccountForm::doneBar(
    std::weak_ptr<KeyboardAccessoryViewDelegate> delegate) const {
    // Built once: later calls return the same bar and leave its delegate as it was.
    if (!doneBar_) {
        auto views = loadNibNamed(QStringLiteral("KeyboardAccessoryView"), nullptr);
        // The first view the nib returns is taken as the bar.
        doneBar_ = ui::sharedWidget(static_cast<KeyboardAccessoryView*>(views.front()));
        doneBar_->setDelegate(std::move(delegate));
    }
    return doneBar_;
}

void AccountForm::observeKeyboard(NotificationCenter& center, ui::ScrollView* scrollView,
                                  std::function<void(const Notification&)> willShow,
                                  std::function<void(const Notification&)> willHide) {
    if (!keyboard_) keyboard_ = std::make_shared<Keyboard>();
    // Each call replaces the scroll view that reveal moves.
    keyboard_->scrollView = scrollView;
    const std::weak_ptr<Keyboard> weakKeyboard = keyboard_;
    keyboardObservers_.push_back(center.addObserver(
        ui::Keyboard::WillShowNotification, nullptr,
        [weakKeyboard, willShow = std::move(willShow)](const Notification& notification) {
            // The form's own handler runs first, so any insets it sets are in place before reveal
            // measures and clamps.
            willShow(notification);
            auto keyboard = weakKeyboard.lock();
            if (!keyboard) return;
            // Stored in window coordinates, matching the point reveal converts the field's bottom
            // into.
            keyboard->top = notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF().top();
            if (keyboard->scrollView) {
                if (ui::Window* window = keyboard->scrollView->window())
                    reveal(*keyboard, window->firstResponder());
            }
        }));
    keyboardObservers_.push_back(
        center.addObserver(ui::Keyboard::WillHideNotification, nullptr,
                           [weakKeyboard, willHide = std::move(willHide)](const Notification& notification) {
                               willHide(notification);
                               // Clearing top stops later begin-editing events from scrolling
                               // while no keyboard shows.
                               if (auto keyboard = weakKeyboard.lock()) keyboard->top.reset();
                           }));
}

void AccountForm::reveal(const Keyboard& keyboard, const ui::View* field) {
    ui::ScrollView* scrollView = keyboard.scrollView;
    if (!scrollView || !keyboard.top || !field || !field->isDescendantOf(scrollView)) return;
    // The point Gap below the field's bottom edge, in window coordinates.
    const double fieldBottom = field->convertPoint(QPointF(0, field->bounds().height() + Gap), nullptr).y();
    // Example: field bottom at 400 plus Gap 12 gives 412; with the keyboard top at 380, 32 points
    // are covered, so the content scrolls down by 32.
    const double covered = fieldBottom - *keyboard.top;
    if (covered <= 0) return;
    // clamped keeps the new offset within the scroll view's range.
    scrollView->setContentOffset(scrollView->clamped(scrollView->contentOffset() + QPointF(0, covered)));
}

void AccountFormColumn::add(ui::View* view, double height) {
    // Example: in a column 320 wide a row sits at x 24 and is 272 wide; the next row starts height
    // + 12 lower.
    view->setFrame(QRectF(AccountForm::Margin, y_, width_ - 2 * AccountForm::Margin, height));
    y_ += height + AccountForm::Gap;
}

}  // namespace tovrin
