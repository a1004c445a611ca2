#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "Chat/Screens/ChatInputBarViewControllerDataSource.h"
#include "Chat/Screens/ChatInputBarViewControllerDelegate.h"
#include "Chat/Screens/MyImagesViewControllerDelegate.h"
#include "Chat/Screens/SavedPhrasesViewControllerDelegate.h"
#include "Chat/Screens/SendLocationViewControllerDelegate.h"
#include "platform/foundation/Coordinate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace ui {
class Button;
class GestureRecognizer;
class Label;
class PanGestureRecognizer;
class ScrollView;
}  // namespace ui

class DeferredBlockExecutor;
class Injector;
class ToggleButton;
class ViewWithInputAccessoryView;

// The chat screen's bottom row: a text row (the text with its placeholder, four toggle buttons and
// the send button) above an expanded area that holds either the room the keyboard takes, following
// it also while it is dragged down over the message list, or a pane in the keyboard's place (the
// member's photos, the own position, saved phrases), each opened by its toggle button. It sends
// nothing itself: it hands the typed text, photo hashes and positions to its delegate, the chat
// screen, and tells it of every change of its height. The member types at most 400 UTF-16 code
// units.
//
// States: lowered (text button, no expanded area), raised for the keyboard (text button, the text
// first responder) and a pane open (another button, the pane at `desiredHeightForExpandedContainer`).
// Main thread only.
class ChatInputBarViewController : public ui::ViewController,
                                   public ui::TextViewDelegate,
                                   public SendLocationViewControllerDelegate,
                                   public MyImagesViewControllerDelegate,
                                   public SavedPhrasesViewControllerDelegate {
public:
    static constexpr int MaximumTextLength = 400;
    static constexpr double MaximumTextHeight = 100;
    static constexpr double MinimumInitialExpandedHeight = 225;
    static constexpr double AnimationDuration = 0.2;
    static constexpr double PaneRemovalDelay = 1.0;

    ChatInputBarViewController();
    ~ChatInputBarViewController() override;

    // The container, from which the bar takes its notification centre, deferred-block executor and
    // panes; it outlives the bar.
    void setInjector(Injector* injector) { injector_ = injector; }

    std::shared_ptr<ChatInputBarViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<ChatInputBarViewControllerDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    std::shared_ptr<ChatInputBarViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatInputBarViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The list whose pan drags an open pane down; the previous one's pan no longer reaches the bar.
    void setScrollViewForInteractiveDismissal(ui::ScrollView* scrollView);
    ui::ScrollView* scrollViewForInteractiveDismissal() const { return scrollViewForInteractiveDismissal_; }

    // Text set here is not limited, and tells the delegate of no edit.
    QString text() const;
    void setText(const QString& text);
    bool isRaised() const { return isRaised_; }
    bool isInTextMode() const;
    // A phrase was saved from a message: an open phrases pane shows the phrases anew.
    void savedPhraseAdded();

    // The height the bar wants: the text row and the expanded area.
    double fittingHeight() const;
    double desiredHeightForExpandedContainer() const { return desiredHeightForExpandedContainer_; }
    double expandedHeight() const { return expandedContentHeightConstraint_->constant(); }
    // The text row's height: where the expanded area starts.
    double textRowHeight() const;
    bool shouldLiveTrackKeyboard() const { return shouldLiveTrackKeyboard_; }

    ui::TextView* textView() const { return textView_; }
    ui::Label* placeholderLabel() const { return placeholderLabel_; }
    ToggleButton* textButton() const { return textButton_; }
    ToggleButton* imageButton() const { return imageButton_; }
    ToggleButton* locationButton() const { return locationButton_; }
    ToggleButton* savedPhrasesButton() const { return savedPhrasesButton_; }
    ToggleButton* selectedButton() const { return selectedButton_; }
    ui::Button* sendButton() const { return sendButton_; }
    ui::View* expandedContentView() const { return expandedContentView_; }
    ui::View* grayOverlayForExpandedContent() const { return grayOverlayForExpandedContent_; }
    const std::shared_ptr<ui::ViewController>& currentExpandedViewController() const {
        return currentExpandedViewController_;
    }
    ViewWithInputAccessoryView* viewWithInputAccessoryView() const;

    // The keys' height that reaches into the bar for a keyboard frame in window coordinates (its
    // accessory band included); in text mode the expanded area takes it, and the bar rises or falls.
    double updateToNewKeyboardFrame(const QRectF& keyboardFrame);
    void switchToTextEntryMode();

    // The panes: what they chose goes to the delegate (a phrase into the text), then the keyboard
    // comes up.
    void sendLocationViewControllerDidSelectLocation(SendLocationViewController& sendLocationViewController,
                                                     const Coordinate& location) override;
    void myImagesViewControllerDidSelectImageHashes(MyImagesViewController& myImagesViewController,
                                                    const QStringList& imageHashes) override;
    void savedPhrasesViewControllerDidSelectPhrase(SavedPhrasesViewController& savedPhrasesViewController,
                                                   const QString& phrase) override;

    // TextViewDelegate
    bool shouldChangeText(ui::TextView& textView, const ui::TextEdit& edit) override;
    void didChange(ui::TextView& textView) override;
    void didBeginEditing(ui::TextView& textView) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

public:
    void viewWillLayoutSubviews() override;

    void toggleButtonTapped(ToggleButton* button);
    void sendButtonTapped();

private:
    ToggleButton* makeToggleButton(const QString& picture, const QString& label, const QString& identifier);
    void observeNotifications();
    void selectButton(ToggleButton* button);
    void performActionForToggleButton(ToggleButton* button);
    // A new pane from the container for the button, with the bar as its delegate.
    std::shared_ptr<ui::ViewController> expandedViewControllerForButton(ToggleButton* button);
    void installExpandedViewController(const std::shared_ptr<ui::ViewController>& pane);
    void uninstallExpandedViewController(const std::shared_ptr<ui::ViewController>& pane);
    void coverExpandedContent();
    void updateExpandedHeightConstraintWithValue(double height);
    void updateUIBasedOnTextViewContentAnimated(bool animated);
    void updateTextHeightConstraint();
    void updateInputAccessoryView();
    double updateFrameUsingKeyboardNotification(const Notification& notification);
    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    void keyboardFrameDidChange(const Notification& notification);
    void scrollViewDidPan(ui::GestureRecognizer& recognizer);
    void tellRaise();
    void tellFall();
    void tellHeightChanged();
    // The bar's bottom edge in window coordinates, as laid out (not as an animation shows it).
    double bottomInWindow() const;

    Injector* injector_ = nullptr;
    std::weak_ptr<ChatInputBarViewControllerDataSource> dataSource_;
    std::weak_ptr<ChatInputBarViewControllerDelegate> delegate_;
    QPointer<ui::ScrollView> scrollViewForInteractiveDismissal_;
    std::weak_ptr<ui::PanGestureRecognizer> observedPan_;
    int panTarget_ = 0;

    ui::TextView* textView_ = nullptr;
    ui::Label* placeholderLabel_ = nullptr;
    ToggleButton* textButton_ = nullptr;
    ToggleButton* imageButton_ = nullptr;
    ToggleButton* locationButton_ = nullptr;
    ToggleButton* savedPhrasesButton_ = nullptr;
    ui::Button* sendButton_ = nullptr;
    ui::View* expandedContentView_ = nullptr;
    std::shared_ptr<ui::LayoutConstraint> textHeightConstraint_;
    std::shared_ptr<ui::LayoutConstraint> expandedContentHeightConstraint_;
    QPointer<ui::View> grayOverlayForExpandedContent_;
    std::shared_ptr<ui::ViewController> currentExpandedViewController_;
    ToggleButton* selectedButton_ = nullptr;

    double desiredHeightForExpandedContainer_ = 0;
    bool isRaised_ = false;
    bool shouldLiveTrackKeyboard_ = false;
    bool viewHasAppeared_ = false;

    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
    NotificationToken keyboardWillShowObservation_;
    NotificationToken keyboardWillHideObservation_;
    NotificationToken keyboardFrameObservation_;
};

}  // namespace tovrin
