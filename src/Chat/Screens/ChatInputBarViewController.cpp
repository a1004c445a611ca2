/*
 * Builds the chat input bar by hand and keeps its height in the constants of two constraints: the
 * text height and the expanded height. `viewWillLayoutSubviews` reads those constants to place
 * every subview. Edits go through `shouldChangeText` and `didChange` into
 * `updateUIBasedOnTextViewContentAnimated`, which resizes the text row and swaps the keyboard's
 * accessory band. Toggle taps go through `selectButton` to `performActionForToggleButton`, which
 * either installs a pane from the injector or covers the area with an overlay and removes the old
 * pane later. Keyboard notifications and the list's pan feed
 * `updateExpandedHeightConstraintWithValue`, which reports each change to the delegate. The
 * injector must be set before the view loads.
 */
#include "Chat/Screens/ChatInputBarViewController.h"

#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Screens/KeyboardTrackingInputAccessoryView.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "UserInterface/ToggleButton.h"
#include "UserInterface/ViewWithInputAccessoryView.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin {
namespace {

// Points; the text row is TextTop + text height + ButtonRowHeight, so a 36-point text gives a row
// of 6 + 36 + 40 = 82.
constexpr double Margin = 8;
constexpr double TextTop = 6;
constexpr double ButtonRowHeight = 40;
constexpr double ToggleButtonWidth = 48;
constexpr double SendButtonWidth = 72;
constexpr double FontSize = 16;

// Fills the expanded area while the keyboard, not a pane, owns it.
QColor overlayColor() {
    return QColor(44, 44, 46);
}

QColor fieldColor() {
    return QColor(58, 58, 62);
}

}  // namespace

// Both heights start at 0; `viewDidLoad` gives the text a first height, and the expanded area
// stays 0 until a keyboard or a pane raises it.
ChatInputBarViewController::ChatInputBarViewController()
    : textHeightConstraint_(std::make_shared<ui::LayoutConstraint>(0)),
      expandedContentHeightConstraint_(std::make_shared<ui::LayoutConstraint>(0)) {}

// The pan's target captures `this`, so it is taken off before the bar dies; the lock fails
// harmlessly if the recognizer is already gone.
ChatInputBarViewController::~ChatInputBarViewController() {
    if (const auto pan = observedPan_.lock()) pan->removeTarget(panTarget_);
}

// ----- View

void ChatInputBarViewController::loadView() {
    // The root must stay a ViewWithInputAccessoryView: `viewWithInputAccessoryView` casts to it
    // without a check.
    auto* root = new ViewWithInputAccessoryView();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    root->setAccessibilityIdentifier(QStringLiteral("ChatInputBar"));

    textView_ = new ui::TextView();
    textView_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), FontSize));
    textView_->setTextColor(Qt::white);
    textView_->setBackgroundColor(fieldColor());
    textView_->setCornerRadius(8);
    textView_->setTextContainerInset(ui::EdgeInsets{8, 10, 8, 10});
    textView_->setAccessibilityIdentifier(QStringLiteral("ChatInputTextView"));
    textView_->setAccessibilityLabel(localizedString("Message"));
    root->addSubview(textView_);

    placeholderLabel_ = new ui::Label();
    placeholderLabel_->setText(localizedString("Type a message"));
    placeholderLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), FontSize));
    placeholderLabel_->setTextColor(tovrinGray3Color());
    // A click on the placeholder goes to the text's editor beneath it.
    placeholderLabel_->setUserInteractionEnabled(false);
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderLabel_->setAccessibilityIdentifier(QStringLiteral("ChatInputPlaceholder"));
    root->addSubview(placeholderLabel_);

    // The order of this list sets the buttons' left-to-right order in `viewWillLayoutSubviews`.
    textButton_ = makeToggleButton(QStringLiteral("chat-bar-keyboard"), localizedString("Keyboard"),
                                   QStringLiteral("ChatTextButton"));
    imageButton_ = makeToggleButton(QStringLiteral("chat-bar-photos"), localizedString("My Photos"),
                                    QStringLiteral("ChatImageButton"));
    locationButton_ = makeToggleButton(QStringLiteral("chat-bar-location"), localizedString("Send Location"),
                                       QStringLiteral("ChatLocationButton"));
    savedPhrasesButton_ =
        makeToggleButton(QStringLiteral("chat-bar-phrases"), localizedString("Saved Phrases"),
                         QStringLiteral("ChatSavedPhrasesButton"));
    // The same four-button list appears in `viewWillLayoutSubviews` and `selectButton`; a new
    // toggle button must be added to all three.
    for (ToggleButton* button : {textButton_, imageButton_, locationButton_, savedPhrasesButton_})
        root->addSubview(button);

    // Starts hidden and disabled in `viewDidLoad`; `updateUIBasedOnTextViewContentAnimated` shows
    // it only while there is text.
    sendButton_ = new ui::Button(ui::Button::Type::Custom);
    sendButton_->setTitle(localizedString("Send"));
    sendButton_->setTitleColor(tovrinGoldenRodColor());
    sendButton_->setTitleColor(tovrinGoldenRodColor().darker(140), ui::Control::Highlighted);
    sendButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), FontSize));
    sendButton_->setAccessibilityIdentifier(QStringLiteral("ChatSendButton"));
    sendButton_->setAccessibilityLabel(localizedString("Send"));
    root->addSubview(sendButton_);

    // Sits below the text row; it holds the overlay or the open pane, and its height is
    // `expandedContentHeightConstraint_`.
    expandedContentView_ = new ui::View();
    expandedContentView_->setBackgroundColor(tovrinGrayBlack2Color());
    expandedContentView_->setAccessibilityIdentifier(QStringLiteral("ChatInputExpandedContent"));
    root->addSubview(expandedContentView_);

    root->addConstraint(textHeightConstraint_);
    root->addConstraint(expandedContentHeightConstraint_);
    setView(root);
}

// The selected picture is the normal name with "-selected" appended, e.g.
// "chat-bar-photos-selected". A tap routes to `toggleButtonTapped` with this button.
ToggleButton* ChatInputBarViewController::makeToggleButton(const QString& picture, const QString& label,
                                                           const QString& identifier) {
    auto* button = new ToggleButton();
    button->setImage(ui::Image::named(picture), ui::Control::Normal);
    button->setImage(ui::Image::named(picture + QStringLiteral("-selected")), ui::Control::Selected);
    // The selected picture also while a selected button is held.
    button->setImage(button->imageForState(ui::Control::Selected),
                     ui::Control::Selected | ui::Control::Highlighted);
    button->setAccessibilityLabel(label);
    button->setAccessibilityIdentifier(identifier);
    button->addTarget(ui::Control::TouchUpInside,
                      [this, button](ui::Control&) { toggleButtonTapped(button); });
    return button;
}

// Without an injector set before this runs there is no notification centre, so keyboard
// notifications are never observed, and no executor, so panes are removed at once.
void ChatInputBarViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    textView_->setDelegate(weakSelf<ChatInputBarViewController>());
    sendButton_->addTarget(ui::Control::TouchUpInside, [this](ui::Control&) { sendButtonTapped(); });
    if (injector_) {
        notificationCenter_ = injector_->get<NotificationCenter>();
        deferredBlockExecutor_ = injector_->get<DeferredBlockExecutor>();
    }
    observeNotifications();
    // One line of text until the first appearance measures the text.
    textHeightConstraint_->setConstant(textView_->sizeThatFits(QSizeF(200, 0)).height());
    // With no button selected yet this goes through: it marks the text button and puts up the
    // overlay, with no pane to remove.
    selectButton(textButton_);
    sendButton_->setHidden(true);
    sendButton_->setEnabled(false);
}

void ChatInputBarViewController::observeNotifications() {
    if (!notificationCenter_) return;
    // The tokens end the observations with the bar, so `this` is alive whenever they run.
    keyboardWillShowObservation_ = notificationCenter_->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [this](const Notification& n) { keyboardWillShow(n); });
    keyboardWillHideObservation_ = notificationCenter_->addObserver(
        ui::Keyboard::WillHideNotification, nullptr, [this](const Notification& n) { keyboardWillHide(n); });
    keyboardFrameObservation_ =
        notificationCenter_->addObserver(KeyboardFrameDidChangeNotification, nullptr,
                                         [this](const Notification& n) { keyboardFrameDidChange(n); });
}

// The body runs on the first appearance only. With no desired height yet, it takes a third of the
// window, at least 225: a 900-point window gives 300, a 600-point one gives 225, and no window
// gives 225. The text is then measured at the real width and the expanded area is collapsed.
void ChatInputBarViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (viewHasAppeared_) return;
    viewHasAppeared_ = true;
    if (desiredHeightForExpandedContainer_ == 0) {
        const ui::Window* window = view()->window();
        const double windowHeight = window ? window->bounds().height() : 0;
        desiredHeightForExpandedContainer_ = std::max(MinimumInitialExpandedHeight, windowHeight / 3);
    }
    updateTextHeightConstraint();
    updateExpandedHeightConstraintWithValue(0);
}

double ChatInputBarViewController::textRowHeight() const {
    return TextTop + textHeightConstraint_->constant() + ButtonRowHeight;
}

// For example, an 82-point text row with a pane open at 300 wants 382.
double ChatInputBarViewController::fittingHeight() const {
    return textRowHeight() + expandedContentHeightConstraint_->constant();
}

// Frames are computed by hand from the two constants rather than solved. The text spans the width
// less 8 on each side. The buttons start at x = 4 and each takes 48 (4, 52, 100, 148). Send is
// right-aligned, ending 8 from the edge. The expanded area starts exactly at `textRowHeight`,
// because buttonsTop + 40 equals it.
void ChatInputBarViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double width = area.width();
    const double textHeight = textHeightConstraint_->constant();
    const QRectF textFrame(Margin, TextTop, std::max(0.0, width - 2 * Margin), textHeight);
    textView_->setFrame(textFrame);
    const ui::EdgeInsets inset = textView_->textContainerInset();
    // One line of the placeholder's font at the text's width, whatever the text's height, so it
    // stays at the first line.
    const double lineHeight = placeholderLabel_->sizeThatFits(QSizeF(textFrame.width(), 0)).height();
    placeholderLabel_->setFrame(QRectF(textFrame.left() + inset.left, textFrame.top() + inset.top,
                                       std::max(0.0, textFrame.width() - inset.left - inset.right),
                                       lineHeight));
    const double buttonsTop = textFrame.bottom();
    double x = Margin / 2;
    for (ToggleButton* button : {textButton_, imageButton_, locationButton_, savedPhrasesButton_}) {
        button->setFrame(QRectF(x, buttonsTop, ToggleButtonWidth, ButtonRowHeight));
        x += ToggleButtonWidth;
    }
    sendButton_->setFrame(
        QRectF(width - Margin - SendButtonWidth, buttonsTop, SendButtonWidth, ButtonRowHeight));
    const QRectF expanded(0, textRowHeight(), width, expandedContentHeightConstraint_->constant());
    expandedContentView_->setFrame(expanded);
    // The overlay and the panes, also one on its way out, fill the area.
    for (ui::View* content : expandedContentView_->subviews())
        content->setFrame(QRectF(QPointF(0, 0), expanded.size()));
}

ViewWithInputAccessoryView* ChatInputBarViewController::viewWithInputAccessoryView() const {
    return static_cast<ViewWithInputAccessoryView*>(viewIfLoaded());
}

// ----- The list

void ChatInputBarViewController::setScrollViewForInteractiveDismissal(ui::ScrollView* scrollView) {
    if (const auto previous = observedPan_.lock()) previous->removeTarget(panTarget_);
    observedPan_.reset();
    panTarget_ = 0;
    scrollViewForInteractiveDismissal_ = scrollView;
    if (!scrollView) return;
    const auto& pan = scrollView->panGestureRecognizer();
    // The target goes with the bar (its destructor removes it), so `this` is alive when it runs.
    panTarget_ = pan->addTarget([this](ui::GestureRecognizer& recognizer) { scrollViewDidPan(recognizer); });
    observedPan_ = pan;
}

// Only an open pane is dragged: no keyboard and a loaded view.
void ChatInputBarViewController::scrollViewDidPan(ui::GestureRecognizer& recognizer) {
    // While the keyboard is up its own frame reports move the bar.
    if (isInTextMode() || !isViewLoaded()) return;
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const double expanded = expandedHeight();
    const double desired = desiredHeightForExpandedContainer_;
    switch (recognizer.state()) {
        case ui::GestureRecognizer::State::Changed: {
            // The finger's y is relative to the bar's top, so with the area at 300 and the finger
            // 40 below the top it becomes 260. A finger above the top (negative y) grows the area,
            // but never past the desired height.
            const double finger = pan.locationInView(view()).y();
            updateExpandedHeightConstraintWithValue(
                std::clamp(expanded - finger, 0.0, std::max(0.0, desired)));
            view()->layoutIfNeeded();
            break;
        }
        case ui::GestureRecognizer::State::Ended: {
            const double velocity = pan.velocityInView(view()).y();
            const std::weak_ptr<ChatInputBarViewController> weak = weakSelf<ChatInputBarViewController>();
            // A downward fling from a partly open pane closes it. Selecting the text button waits
            // for the animation's end, and it then covers the area and removes the pane. The
            // completion holds only a weak reference, since it may run after the bar is gone.
            if (velocity > 0 && expanded < desired) {
                ui::ViewAnimation::animate(
                    AnimationDuration,
                    [this] {
                        updateExpandedHeightConstraintWithValue(0);
                        tellFall();
                        isRaised_ = false;
                        view()->layoutIfNeeded();
                    },
                    [weak](bool) {
                        if (const auto self = weak.lock()) self->selectButton(self->textButton_);
                    });
            } else if (expanded != desired) {
                ui::ViewAnimation::animate(AnimationDuration, [this, desired] {
                    updateExpandedHeightConstraintWithValue(desired);
                    tellRaise();
                    view()->layoutIfNeeded();
                });
            }
            break;
        }
        default:
            break;
    }
}

// ----- Text

QString ChatInputBarViewController::text() const {
    // Empty until the view is loaded.
    return textView_ ? textView_->text() : QString();
}

void ChatInputBarViewController::setText(const QString& text) {
    // Forces the view to load so `textView_` exists before the text is set.
    view();
    textView_->setText(text);
    updateUIBasedOnTextViewContentAnimated(false);
}

bool ChatInputBarViewController::shouldChangeText(ui::TextView& textView, const ui::TextEdit& edit) {
    // Counted in UTF-16 code units; an edit that would pass the limit is refused whole.
    const qsizetype length = textView.text().size() + edit.replacement.size() - edit.length;
    return length <= MaximumTextLength;
}

void ChatInputBarViewController::didChange(ui::TextView&) {
    updateUIBasedOnTextViewContentAnimated(true);
    if (const auto delegate = delegate_.lock()) delegate->chatInputBarViewControllerDidChangeText(*this);
}

// Tapping into the text selects the text button, which closes any open pane.
void ChatInputBarViewController::didBeginEditing(ui::TextView&) {
    selectButton(textButton_);
}

void ChatInputBarViewController::updateUIBasedOnTextViewContentAnimated(bool animated) {
    const bool hasText = !textView_->text().isEmpty();
    placeholderLabel_->setHidden(hasText);
    // Only flips when the button's state disagrees with the text: hidden while there is text, or
    // shown while there is none. Not animated, the transition takes 0 seconds.
    if (sendButton_->isHidden() == hasText) {
        ui::ViewAnimation::transition(sendButton_, animated ? AnimationDuration : 0, [this, hasText] {
            sendButton_->setHidden(!hasText);
            sendButton_->setEnabled(hasText);
        });
    }
    updateTextHeightConstraint();
}

void ChatInputBarViewController::updateTextHeightConstraint() {
    // The width is kept at least 1 so a view not yet laid out still gives a measurable width.
    const double width = std::max(1.0, view()->bounds().width() - 2 * Margin);
    const double content = textView_->sizeThatFits(QSizeF(width, 0)).height();
    // Taller text is capped: content of 130 gives 100, and the text view scrolls its remainder.
    textHeightConstraint_->setConstant(std::min(content, MaximumTextHeight));
    view()->layoutIfNeeded();
    textView_->setContentOffset(textView_->contentOffset());
    tellHeightChanged();
    updateInputAccessoryView();
}

void ChatInputBarViewController::updateInputAccessoryView() {
    // The band has the text row's height, which is why `updateToNewKeyboardFrame` subtracts that
    // height from the keyboard's reach.
    ViewWithInputAccessoryView* root = viewWithInputAccessoryView();
    const double height = textRowHeight();
    // A new band only when the text row changed height: the keyboard takes it up again each time.
    if (const auto current = root->inputAccessoryView(); current && current->frame().height() == height)
        return;
    auto* accessory = new KeyboardTrackingInputAccessoryView(notificationCenter_);
    // The band only marks space; touches on it are not taken.
    accessory->setUserInteractionEnabled(false);
    accessory->setAccessibilityIdentifier(QStringLiteral("KeyboardTrackingInputAccessoryView"));
    accessory->setFrame(QRectF(0, 0, view()->bounds().width(), height));
    root->setInputAccessoryView(ui::sharedWidget<ui::View>(accessory));
    // Makes the text view take up the new band while it is first responder.
    textView_->reloadInputViews();
}

void ChatInputBarViewController::sendButtonTapped() {
    // The text is read before `setText` clears it. Clearing this way is not reported through
    // `didChange`.
    const QString taken = text();
    setText(QString());
    updateUIBasedOnTextViewContentAnimated(true);
    if (const auto delegate = delegate_.lock())
        delegate->chatInputBarViewControllerDidTapSendWithText(*this, taken);
}

// ----- Toggle buttons and panes

bool ChatInputBarViewController::isInTextMode() const {
    // Either test counts, so the bar is in text mode from the text button's selection even before
    // the keyboard arrives.
    return (textView_ && textView_->isFirstResponder()) ||
           (selectedButton_ && selectedButton_ == textButton_);
}

void ChatInputBarViewController::toggleButtonTapped(ToggleButton* button) {
    // The keyboard is asked for before the selection, so a tap on the already selected text button
    // still brings the keyboard up.
    if (button == textButton_) textView_->becomeFirstResponder();
    selectButton(button);
}

void ChatInputBarViewController::switchToTextEntryMode() {
    // Selecting first starts the pane's removal before the keyboard's notifications arrive, and
    // they find the bar in text mode.
    selectButton(textButton_);
    textView_->becomeFirstResponder();
}

void ChatInputBarViewController::selectButton(ToggleButton* button) {
    // A tap on the already open pane's button changes nothing, so it does not close the pane.
    if (!button || button == selectedButton_) return;
    for (ToggleButton* each : {textButton_, imageButton_, locationButton_, savedPhrasesButton_})
        each->setSelected(false);
    button->setSelected(true);
    selectedButton_ = button;
    performActionForToggleButton(button);
}

void ChatInputBarViewController::performActionForToggleButton(ToggleButton* button) {
    // The previous pane is held here so it stays alive until it is uninstalled, also through the
    // delayed removal.
    const std::shared_ptr<ui::ViewController> previous = currentExpandedViewController_;
    if (button == textButton_) {
        currentExpandedViewController_.reset();
        // The overlay goes on top of the old pane, hiding it while the keyboard rises into the
        // area.
        coverExpandedContent();
        if (!previous) return;
        if (!deferredBlockExecutor_) {
            uninstallExpandedViewController(previous);
            return;
        }
        // After a second the old pane is taken out. If the bar is gone by then, nothing happens;
        // the block still holds the pane until it runs.
        deferredBlockExecutor_->executeAfter(PaneRemovalDelay,
                                             [weak = weakSelf<ChatInputBarViewController>(), previous] {
                                                 if (const auto self = weak.lock())
                                                     self->uninstallExpandedViewController(previous);
                                             });
        return;
    }
    // Any other button ends editing, so the keyboard goes down while the new pane is put in,
    // before the old pane is removed.
    view()->endEditing(true);
    if (const auto pane = expandedViewControllerForButton(button)) installExpandedViewController(pane);
    uninstallExpandedViewController(previous);
}

// Any earlier overlay is removed first, so there is at most one, added last and so above a pane
// still on its way out.
void ChatInputBarViewController::coverExpandedContent() {
    if (grayOverlayForExpandedContent_) {
        grayOverlayForExpandedContent_->removeFromSuperview();
        grayOverlayForExpandedContent_->deleteLater();
    }
    auto* overlay = new ui::View();
    overlay->setBackgroundColor(overlayColor());
    overlay->setAccessibilityIdentifier(QStringLiteral("ChatInputExpandedOverlay"));
    expandedContentView_->addSubview(overlay);
    overlay->setFrame(QRectF(QPointF(0, 0), expandedContentView_->frame().size()));
    grayOverlayForExpandedContent_ = overlay;
}

std::shared_ptr<ui::ViewController> ChatInputBarViewController::expandedViewControllerForButton(
    ToggleButton* button) {
    if (!injector_) return nullptr;
    // The lists are read from the data source each time a pane opens; with no data source the pane
    // gets an empty list.
    const auto dataSource = dataSource_.lock();
    if (button == locationButton_) {
        auto pane = injector_->get<SendLocationViewController>();
        pane->setDelegate(weakSelf<ChatInputBarViewController>());
        return pane;
    }
    if (button == imageButton_) {
        auto pane = injector_->get<MyImagesViewController>();
        pane->setDelegate(weakSelf<ChatInputBarViewController>());
        pane->setImageHashes(dataSource ? dataSource->imageHashesForChatInputBarViewController(*this)
                                        : QStringList());
        return pane;
    }
    if (button == savedPhrasesButton_) {
        auto pane = injector_->get<SavedPhrasesViewController>();
        pane->setDelegate(weakSelf<ChatInputBarViewController>());
        pane->setSavedPhrases(dataSource ? dataSource->savedPhrasesForChatInputBarViewController(*this)
                                         : QStringList());
        return pane;
    }
    // The text button, or any other, gets no pane.
    return nullptr;
}

// The overlay is removed so the pane shows. The child is added to the hierarchy before its view,
// and `didMoveToParentViewController` comes after the view is in place.
void ChatInputBarViewController::installExpandedViewController(
    const std::shared_ptr<ui::ViewController>& pane) {
    if (grayOverlayForExpandedContent_) {
        grayOverlayForExpandedContent_->removeFromSuperview();
        grayOverlayForExpandedContent_->deleteLater();
    }
    addChildViewController(pane);
    expandedContentView_->addSubview(pane->view());
    pane->view()->setFrame(QRectF(QPointF(0, 0), expandedContentView_->frame().size()));
    pane->didMoveToParentViewController(this);
    // Settles the current layout first so the animation moves only the area's height, up to the
    // desired height.
    view()->layoutIfNeeded();
    ui::ViewAnimation::animate(AnimationDuration, [this] {
        updateExpandedHeightConstraintWithValue(desiredHeightForExpandedContainer_);
        isRaised_ = true;
        tellRaise();
        view()->layoutIfNeeded();
    });
    currentExpandedViewController_ = pane;
}

void ChatInputBarViewController::uninstallExpandedViewController(
    const std::shared_ptr<ui::ViewController>& pane) {
    // A null pane, as on the first selection, is ignored. An unloaded view is not loaded just to
    // be removed.
    if (!pane) return;
    pane->willMoveToParentViewController(nullptr);
    if (pane->isViewLoaded()) pane->view()->removeFromSuperview();
    pane->removeFromParentViewController();
}

// Each pane's choice is handed over before the keyboard comes up; the location and the photos go
// to the delegate unchanged.
void ChatInputBarViewController::sendLocationViewControllerDidSelectLocation(SendLocationViewController&,
                                                                             const Coordinate& location) {
    if (const auto delegate = delegate_.lock())
        delegate->chatInputBarViewControllerDidTapSendWithLocation(*this, location);
    switchToTextEntryMode();
}

void ChatInputBarViewController::myImagesViewControllerDidSelectImageHashes(MyImagesViewController&,
                                                                            const QStringList& imageHashes) {
    if (const auto delegate = delegate_.lock())
        delegate->chatInputBarViewControllerDidTapSendWithImageHashes(*this, imageHashes);
    switchToTextEntryMode();
}

void ChatInputBarViewController::savedPhrasesViewControllerDidSelectPhrase(SavedPhrasesViewController&,
                                                                           const QString& phrase) {
    // The phrase becomes the text without the length check and without a `didChange` report, and
    // the member edits it before sending.
    setText(phrase);
    switchToTextEntryMode();
}

void ChatInputBarViewController::savedPhraseAdded() {
    // Only an open phrases pane is refreshed. After the text button is chosen,
    // `currentExpandedViewController_` is already reset, so a phrases pane on its way out is not
    // refreshed.
    const auto pane = std::dynamic_pointer_cast<SavedPhrasesViewController>(currentExpandedViewController_);
    if (!pane) return;
    const auto dataSource = dataSource_.lock();
    pane->setSavedPhrases(dataSource ? dataSource->savedPhrasesForChatInputBarViewController(*this)
                                     : QStringList());
}

// ----- Height

void ChatInputBarViewController::updateExpandedHeightConstraintWithValue(double height) {
    // Every change is reported, including those made inside animation blocks and during a pan.
    expandedContentHeightConstraint_->setConstant(height);
    tellHeightChanged();
}

void ChatInputBarViewController::tellHeightChanged() {
    if (const auto delegate = delegate_.lock()) delegate->chatInputBarViewControllerDidChangeHeight(*this);
}

void ChatInputBarViewController::tellRaise() {
    if (const auto delegate = delegate_.lock()) delegate->chatInputBarViewControllerDidRaise(*this);
}

void ChatInputBarViewController::tellFall() {
    if (const auto delegate = delegate_.lock()) delegate->chatInputBarViewControllerDidFall(*this);
}

// ----- The keyboard

double ChatInputBarViewController::bottomInWindow() const {
    const ui::View* root = viewIfLoaded();
    if (!root) return 0;
    const QRectF frame = root->frame();
    // Converting against null gives window coordinates. A root with no superview uses its own
    // frame.
    if (const ui::View* parent = root->superview())
        return parent->convertPoint(QPointF(0, frame.bottom()), nullptr).y();
    return frame.bottom();
}

double ChatInputBarViewController::updateToNewKeyboardFrame(const QRectF& keyboardFrame) {
    // Worked example: bar bottom at 800, keyboard top (band included) at 418, text row 82 gives
    // 800 − 418 − 82 = 300. A keyboard that is off screen gives 0. Outside text mode the value is
    // returned without touching the layout.
    double covered = std::max(0.0, bottomInWindow() - keyboardFrame.top() - textRowHeight());
    if (!isInTextMode()) return covered;
    if (covered != 0) {
        const bool wasRaised = isRaised_;
        if (!wasRaised) {
            const auto delegate = delegate_.lock();
            // On the first rise the delegate's delta is taken off: 300 with a delta of 34 gives
            // 266, and that figure is also the one returned.
            covered -= delegate ? delegate->verticalDeltaForRaisedChatInputBarViewController(*this) : 0;
        }
        updateExpandedHeightConstraintWithValue(covered);
        if (!wasRaised) {
            // The rise is reported after the new height, and only once per rise; later frame
            // reports only adjust the height.
            tellRaise();
            isRaised_ = true;
        }
    } else {
        updateExpandedHeightConstraintWithValue(0);
        if (isRaised_) {
            tellFall();
            isRaised_ = false;
        }
    }
    return covered;
}

double ChatInputBarViewController::updateFrameUsingKeyboardNotification(const Notification& notification) {
    // The keyboard's end frame and duration drive an ease-in-out animation, so the bar moves with
    // the keyboard.
    const QRectF end = notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF();
    const double duration =
        notification.userInfo.value(ui::Keyboard::AnimationDurationUserInfoKey).toDouble();
    double covered = 0;
    ui::AnimationOptions options;
    options.duration = duration;
    options.curve = ui::AnimationCurve::EaseInOut;
    // The block writes `covered` through a reference, and that value is returned once `animate`
    // has returned.
    ui::ViewAnimation::animate(options, [this, &covered, end] {
        covered = updateToNewKeyboardFrame(end);
        view()->layoutIfNeeded();
    });
    return covered;
}

void ChatInputBarViewController::keyboardWillShow(const Notification& notification) {
    if (!isViewLoaded()) return;
    const double covered = updateFrameUsingKeyboardNotification(notification);
    // Live tracking starts only when the keyboard reaches into the bar. A nonzero reach also
    // becomes the pane height, so a pane opened later matches the keyboard, e.g. 266.
    shouldLiveTrackKeyboard_ = covered > 0;
    if (covered != 0) desiredHeightForExpandedContainer_ = covered;
}

void ChatInputBarViewController::keyboardWillHide(const Notification& notification) {
    if (!isViewLoaded()) return;
    // Tracking stops first, so frame reports during the hide do not move the bar. The end frame,
    // off screen, then collapses the area in text mode and reports the fall.
    shouldLiveTrackKeyboard_ = false;
    updateFrameUsingKeyboardNotification(notification);
}

void ChatInputBarViewController::keyboardFrameDidChange(const Notification& notification) {
    if (!shouldLiveTrackKeyboard_ || !isViewLoaded()) return;
    // Applied without animation, so the bar follows a keyboard being dragged frame by frame.
    ui::ViewAnimation::performWithoutAnimation([this, &notification] {
        updateToNewKeyboardFrame(notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF());
        view()->layoutIfNeeded();
    });
}

}  // namespace tovrin
