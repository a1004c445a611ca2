#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/TextFieldWithError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controls/Button.h"

namespace tovrin::ui {
class BarButtonItem;
class Label;
class ScrollView;
class ViewController;
}  // namespace tovrin::ui

namespace tovrin {

// What the account forms (sign-up, change of e-mail, change of password) share: their dark fields
// and primary button with its two looks, Return moving through the fields, the Done bar over the
// keyboard and the back button. How each form answers the keyboard stays the form's own.
class AccountForm {
public:
    static constexpr double Margin = 24;
    static constexpr double RowHeight = 50;
    static constexpr double Gap = 12;

    // The dark ground of a form and the scroll view it lies in, its first subview.
    static ui::View* makeRoot(QPointer<ui::ScrollView>& scrollView);
    // The account's address above a change form.
    static ui::Label* makeEmailLabel();
    static TextFieldWithError* makeField(const QString& placeholder, bool secure,
                                         const QString& identifier = QString());
    // In the not-ready look until the form first sets it.
    static ui::Button* makePrimaryButton(const QString& title, const QString& identifier);
    static void showReadyLook(ui::Button& button, bool ready);
    // A back button that pops the screen, animated.
    static std::shared_ptr<ui::BarButtonItem> makeBackButton(std::weak_ptr<ui::ViewController> screen);
    static void setBottomInsets(ui::ScrollView& scrollView, double bottom);
    // The screen's view is on screen: not yet popped, dismissed or dropped from its window.
    static bool isShown(const ui::ViewController& screen);

    // The fields in the order of keyboard focus: Return on each but the last focuses the next one,
    // every edit calls `edited`, and the placeholders take the forms' placeholder colour.
    void setFields(std::vector<QPointer<TextFieldWithError>> fields, std::function<void()> edited);
    const std::vector<QPointer<TextFieldWithError>>& fields() const { return fields_; }

    // Made on first demand, the delegate told of its Done.
    std::shared_ptr<KeyboardAccessoryView> doneBar(
        std::weak_ptr<KeyboardAccessoryViewDelegate> delegate) const;

    // Observed as long as the form lives. After the form's own answer to the keyboard, the field
    // being edited is scrolled clear of the keyboard, as it is when editing moves to a field it covers.
    void observeKeyboard(NotificationCenter& center, ui::ScrollView* scrollView,
                         std::function<void(const Notification&)> willShow,
                         std::function<void(const Notification&)> willHide);

private:
    struct Keyboard;

    static void reveal(const Keyboard& keyboard, const ui::View* field);

    std::vector<QPointer<TextFieldWithError>> fields_;
    mutable std::shared_ptr<KeyboardAccessoryView> doneBar_;
    std::shared_ptr<Keyboard> keyboard_;
    std::vector<NotificationToken> keyboardObservers_;
};

// Lays rows out one under another across the width, the margins kept at the sides and on top.
class AccountFormColumn {
public:
    explicit AccountFormColumn(double width) : width_(width) {}
    void add(ui::View* view, double height = AccountForm::RowHeight);
    void skip(double space) { y_ += space; }
    // The content height: the last row and the bottom margin.
    double contentHeight() const { return y_ - AccountForm::Gap + AccountForm::Margin; }

private:
    double width_;
    double y_ = AccountForm::Margin;
};

}  // namespace tovrin
