#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"

namespace tovrin {

class ReportUserTextInputView;
class UserReporting;

namespace ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace ui

// The comment step of the report sheet: at most 250 counted characters, line breaks allowed; Submit
// is enabled once the comment without surrounding spaces and tabs has 10 characters, and sends it as
// typed. While the step is shown the sheet is exactly as tall as the step's content plus the part
// of it the keyboard covers.
class ReportUserTextInputViewController : public ui::ViewController,
                                          public LabelledTextViewWithCharacterLimitDelegate {
public:
    static constexpr quint32 MaximumCommentLength = 250;
    static constexpr int MinimumCommentLength = 10;

    explicit ReportUserTextInputViewController(std::shared_ptr<NotificationCenter> notificationCenter);
    ~ReportUserTextInputViewController() override;

    std::shared_ptr<UserReporting> userReporter() const { return userReporter_.lock(); }
    void setUserReporter(std::weak_ptr<UserReporting> userReporter) {
        userReporter_ = std::move(userReporter);
    }
    quint64 managedFieldID() const { return managedFieldID_; }
    void setManagedFieldID(quint64 managedFieldID) { managedFieldID_ = managedFieldID; }
    bool inhibitKeyboardAdjustments() const { return inhibitKeyboardAdjustments_; }

    ReportUserTextInputView* contentView() const;
    LabelledTextViewWithCharacterLimit* inputTextView() const;
    ui::Label* characterLimitLabel() const;
    ui::Button* backButton() const;
    ui::Button* closeButton() const;
    ui::Button* submitButton() const;
    const std::shared_ptr<ui::LayoutConstraint>& bottomPaddingHeightConstraint() const;

    void labelledTextViewTextUpdated(const QString& counterText) override;
    void submitButtonTapped();
    void backButtonTapped();
    void closeButtonTapped();
    // Escape goes back one step, as the step's own back button does; on a step without one it goes
    // on to the sheet, which closes.
    bool accessibilityPerformEscape() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void didReceiveKeyboardWillShowNotification(const Notification& notification);
    void didReceiveKeyboardWillHideNotification(const Notification& notification);
    void animateLayoutUpdateWithKeyboardNotification(const Notification& notification);

    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::weak_ptr<UserReporting> userReporter_;
    quint64 managedFieldID_ = 0;
    bool inhibitKeyboardAdjustments_ = false;
    QPointer<ReportUserTextInputView> contentView_;
    std::vector<NotificationToken> observations_;
};

}  // namespace tovrin
