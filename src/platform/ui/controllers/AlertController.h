#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controllers/ViewControllerTransitioning.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/LongText.h"

namespace tovrin::ui {

class Button;
class Label;
class TextField;

class AlertAction {
public:
    enum class Style { Default, Cancel, Destructive };
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(QString title, Style style, Handler handler = {})
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const QString& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

private:
    QString title_;
    Style style_;
    Handler handler_;
    bool enabled_ = true;
};

// An alert (a box in the middle of the window) or an action sheet (buttons from the bottom edge),
// presented over the current screen, which stays on screen. An alert's two buttons stand side by
// side only while both titles fit, else they stack with the cancel one last; the title and message
// scroll in the room the buttons leave; a message longer than a page reads a page at a time under
// Previous and Next, so a message of any length lays out at once. Choosing an action dismisses the controller
// and then runs the action's handler. Buttons carry their action's title as accessibility identifier and
// label and take the controller's view's tint.
class AlertController : public ViewController, public TransitioningDelegate {
public:
    enum class Style { Alert, ActionSheet };

    AlertController(QString title, QString message, Style style);

    // The tint every alert and sheet made from now on takes, as the platform's appearance settings
    // give it; none leaves the window's.
    static void setAppearanceTintColor(const QColor& color);
    static QColor appearanceTintColor();

    const QString& title() const { return alertTitle_; }
    // What a screen reader names the alert or sheet by: its title, else this (a sheet without a
    // title is named after what opened it, "Options").
    QString accessibilityLabel() const {
        return LongText::beginning(alertTitle_.isEmpty() ? accessibilityLabel_ : alertTitle_);
    }
    void setAccessibilityLabel(const QString& label);
    const QString& message() const { return message_; }
    Style preferredStyle() const { return style_; }
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    void addTextField(std::function<void(TextField&)> configure = {});
    std::vector<TextField*> textFields() const;

    // The message's pages: one unless the message is longer than `LongText::PageLength`.
    qsizetype numberOfMessagePages() const;
    qsizetype currentMessagePage() const { return messagePage_; }
    void showMessagePage(qsizetype page);

    // The screen it covers keeps the status bar's style.
    ViewController* childViewControllerForStatusBarStyle() const override {
        return presentingViewController().get();
    }

    // Escape chooses the cancel action, as a tap on it does; an alert without one stays.
    bool accessibilityPerformEscape() override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ViewController>& presented,
        const std::shared_ptr<ViewController>& presenting) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& dismissed) override;

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void choose(const std::shared_ptr<AlertAction>& action);
    View* makeButton(const std::shared_ptr<AlertAction>& action);
    // Lays the title and message out in their scroll view; answers their whole height.
    double layOutTexts(double width);
    void makeMessagePageBar();

    QString alertTitle_;
    QString accessibilityLabel_;
    QString message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::function<void(TextField&)>> textFieldConfigurations_;
    std::vector<QPointer<TextField>> textFields_;
    // An action sheet's one view around its box and its cancel box.
    QPointer<View> sheet_;
    QPointer<View> box_;
    // The title and message: scrolled when they would push the buttons off the screen.
    QPointer<ScrollView> texts_;
    QPointer<View> cancelBox_;
    QPointer<Label> messageLabel_;
    // Previous, the page's number and Next, under the texts of a message of several pages.
    QPointer<View> pageBar_;
    QPointer<Button> previousPageButton_;
    QPointer<Button> nextPageButton_;
    QPointer<Label> pageLabel_;
    qsizetype messagePage_ = 0;
    bool chosen_ = false;
};

}  // namespace tovrin::ui
