/*
 * Lays out one chat message row: an optional day header, a bubble on the sender's side, and a time
 * line beneath it. Heights and gaps live in four layout constraints; layoutSubviews reads their
 * constants to place frames by hand, and the date setters set them to zero to collapse parts.
 * Every content setter first cancels a pending image request, as prepareForReuse does, so a late
 * photo cannot land on a row now showing something else. A private bubble subclass speaks for the
 * row, and menu actions go to the message cell delegate.
 */
#include "Chat/Screens/MessageCellWithMarkers.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Screens/MessageCellDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/Announcements.h"

namespace tovrin {
namespace {

// The row's bubble as the list's item: it speaks for the row and is pressed, selected and given the
// keyboard's focus as the row. Touches still go to the row.
class MessageRowBubble final : public MessageMediaContainerView {
public:
    // row_ is a guarded pointer, so each accessibility answer falls back to empty or false once
    // the row is destroyed.
    explicit MessageRowBubble(MessageCellWithMarkers* row) : row_(row) { setUserInteractionEnabled(true); }

    // Every point reports no hit, whatever the bubble holds.
    ui::View* hitTest(const QPointF&) override { return nullptr; }

    QAccessible::Role accessibilityRole() const override { return QAccessible::ListItem; }
    // The spoken label is built by the row from the bubble's base label and value, which avoids
    // asking this override again.
    QString accessibilityLabel() const override { return row_ ? row_->spokenMessage() : QString(); }
    // The time is the row's shownTime, so a hidden time line reads as empty.
    QString accessibilityValue() const override { return row_ ? row_->shownTime() : QString(); }
    QAccessible::State accessibilityState() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = row_ && row_->isSelected();
        return state;
    }
    // Activation is forwarded, so activating the bubble acts exactly as activating the row.
    bool accessibilityActivate() override { return row_ && row_->accessibilityActivate(); }

private:
    QPointer<MessageCellWithMarkers> row_;
};

}  // namespace

MessageCellWithMarkers::MessageCellWithMarkers(bool sentBySelf, QWidget* parent)
    : ui::CollectionViewCell(parent),
      sentDateLabelHeightConstraint_(std::make_shared<ui::LayoutConstraint>(SentDateLabelHeight)),
      groupedDateLabelHeightConstraint_(std::make_shared<ui::LayoutConstraint>(GroupedDateLabelHeight)),
      groupedDateLabelTopConstraint_(std::make_shared<ui::LayoutConstraint>(GroupedDateLabelTop)),
      mediaContainerTopConstraint_(std::make_shared<ui::LayoutConstraint>(MediaContainerTop)),
      sentBySelf_(sentBySelf) {
    // The cells are created with each constraint at its full constant, as for a row that shows
    // both dates.
    setBackgroundColor(Qt::transparent);
    groupedDateLabel_ = new ui::Label();
    groupedDateLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 12));
    groupedDateLabel_->setTextColor(tovrinGray3Color());
    groupedDateLabel_->setTextAlignment(Qt::AlignCenter);
    groupedDateLabel_->setAccessibilityRole(QAccessible::Heading);
    // The day header stays hidden from assistive technology until setGroupedDateString gives it
    // non-empty text.
    groupedDateLabel_->setAccessibilityElementsHidden(true);
    groupedDateLabel_->setAccessibilityIdentifier(QStringLiteral("GroupedDateLabel"));
    sentDateLabel_ = new ui::Label();
    sentDateLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 10));
    sentDateLabel_->setTextColor(tovrinGray3Color());
    // Heard with its message, as the bubble's description.
    sentDateLabel_->setAccessibilityElementsHidden(true);
    sentDateLabel_->setAccessibilityIdentifier(QStringLiteral("SentDateLabel"));
    // The time aligns toward the sender's side: right for own messages, left for the peer's.
    sentDateLabel_->setTextAlignment(sentBySelf ? Qt::AlignRight | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
    messageMediaContainer_ = new MessageRowBubble(this);
    messageMediaContainer_->setAccessibilityIdentifier(QStringLiteral("MessageMediaContainer"));
    for (ui::View* view : {static_cast<ui::View*>(groupedDateLabel_), static_cast<ui::View*>(sentDateLabel_),
                           static_cast<ui::View*>(messageMediaContainer_)}) {
        contentView()->addSubview(view);
    }
    for (const auto& constraint : {sentDateLabelHeightConstraint_, groupedDateLabelHeightConstraint_,
                                   groupedDateLabelTopConstraint_, mediaContainerTopConstraint_}) {
        addConstraint(constraint);
    }
}

QRectF MessageCellWithMarkers::menuTargetRect() const {
    if (!messageMediaContainer_) return ui::CollectionViewCell::menuTargetRect();
    // The bubble's own rectangle in row coordinates, so the menu points at the bubble and not at
    // the date lines around it. If the bubble is gone, the base rectangle is used.
    return messageMediaContainer_->convertRect(QRectF(QPointF(0, 0), messageMediaContainer_->frame().size()),
                                               this);
}

QString MessageCellWithMarkers::text() const {
    return messageMediaContainer_->text();
}

void MessageCellWithMarkers::setText(const QString& text) {
    cancelImageRequest();
    messageMediaContainer_->setText(text);
    // The text also becomes the bubble's accessibility value, which spokenMessage reads back.
    messageMediaContainer_->setAccessibilityValue(text);
    setNeedsLayout();
}

ui::Image MessageCellWithMarkers::image() const {
    return messageMediaContainer_->image();
}

void MessageCellWithMarkers::setImage(const ui::Image& image) {
    cancelImageRequest();
    messageMediaContainer_->setImage(image);
    messageMediaContainer_->setAccessibilityValue(localizedString("image"));
    setNeedsLayout();
}

void MessageCellWithMarkers::setPictureSize(const QSizeF& size) {
    messageMediaContainer_->setPictureSize(size);
    setNeedsLayout();
}

// A location without a position says so in words, sized as words; it is never drawn at 0,0.
void MessageCellWithMarkers::setLocation(const std::optional<Coordinate>& location) {
    cancelImageRequest();
    if (!location) {
        const QString unavailable = localizedString("Location unavailable");
        messageMediaContainer_->setText(unavailable);
        messageMediaContainer_->setAccessibilityValue(unavailable);
    } else {
        // The location picture is loaded once per process and shared by every row.
        static const ui::Image picture = ui::Image::named(QStringLiteral("chat_message_location"));
        messageMediaContainer_->setImage(picture);
        // The bubble takes the picture's own size, whatever size an earlier photo on a reused cell
        // left.
        messageMediaContainer_->setPictureSize(picture.size());
        messageMediaContainer_->setAccessibilityValue(localizedString("location"));
    }
    setNeedsLayout();
}

void MessageCellWithMarkers::showImageWhenLoaded(Promise<QImage> request, bool keepingPictureSize) {
    cancelImageRequest();
    imageRequest_ = request;
    // The guarded pointer lets the callback notice that the cell was destroyed before the image
    // arrived.
    QPointer<MessageCellWithMarkers> self(this);
    const std::optional<QSizeF> kept =
        keepingPictureSize ? std::optional(messageMediaContainer_->pictureSize()) : std::nullopt;
    request.then([self, kept](const QImage& image) {
        if (!self) return;
        // setImage cancels the request it came from, but that request is already settled, so it is
        // only cleared.
        self->setImage(ui::Image(image));
        if (kept) self->setPictureSize(*kept);
    });
}

void MessageCellWithMarkers::cancelImageRequest() {
    if (!imageRequest_.isNull() && imageRequest_.isPending()) imageRequest_.cancel();
    // The stored request is reset even when it had settled, so the next check sees no request.
    imageRequest_ = Promise<QImage>();
}

std::optional<QString> MessageCellWithMarkers::groupedDateString() const {
    const QString& text = groupedDateLabel_->text();
    // A label set with a null string reads back as none. An empty but non-null string still counts
    // as a header.
    return text.isNull() ? std::nullopt : std::optional(text);
}

void MessageCellWithMarkers::setGroupedDateString(const std::optional<QString>& text) {
    groupedDateLabel_->setText(text.value_or(QString()));
    groupedDateLabel_->setAccessibilityElementsHidden(!text || text->isEmpty());
    // None sets the header height, its top gap and the bubble's top gap all to zero, so the bubble
    // moves up to the top of the row.
    groupedDateLabelHeightConstraint_->setConstant(text ? GroupedDateLabelHeight : 0);
    groupedDateLabelTopConstraint_->setConstant(text ? GroupedDateLabelTop : 0);
    mediaContainerTopConstraint_->setConstant(text ? MediaContainerTop : 0);
}

std::optional<QString> MessageCellWithMarkers::sentDateString() const {
    const QString& text = sentDateLabel_->text();
    return text.isNull() ? std::nullopt : std::optional(text);
}

void MessageCellWithMarkers::setSentDateString(const std::optional<QString>& text) {
    sentDateLabel_->setText(text.value_or(QString()));
    // None collapses only the time line; the bubble keeps its place.
    sentDateLabelHeightConstraint_->setConstant(text ? SentDateLabelHeight : 0);
}

void MessageCellWithMarkers::deleteMessageCell() {
    if (const auto delegate = messageCellDelegate()) delegate->messageCellDidTapDelete(*this);
}

void MessageCellWithMarkers::saveSavedPhrase() {
    if (const auto delegate = messageCellDelegate()) delegate->messageCellDidTapSavePhrase(*this);
}

bool MessageCellWithMarkers::performMenuAction(const QString& action, QObject* sender) {
    // The two menu actions of this row are handled and reported as handled; any other action goes
    // to the base cell.
    if (action == DeleteMessageCellAction) {
        deleteMessageCell();
        return true;
    }
    if (action == SaveSavedPhraseAction) {
        saveSavedPhrase();
        return true;
    }
    return ui::CollectionViewCell::performMenuAction(action, sender);
}

void MessageCellWithMarkers::prepareForReuse() {
    // Only the pending image is dropped here; text and dates stay until the next configuration
    // sets them again.
    cancelImageRequest();
}

void MessageCellWithMarkers::setSelected(bool selected) {
    const bool changed = selected != isSelected();
    ui::CollectionViewCell::setSelected(selected);
    // A selected row shows at half opacity.
    contentView()->setAlpha(selected ? 0.5 : 1.0);
    // The new state is announced only when selection really changed, so setting the same value
    // twice stays silent.
    if (changed && messageMediaContainer_)
        ui::accessibility::announceStates(messageMediaContainer_, ui::accessibility::selectedState());
}

QString MessageCellWithMarkers::spokenMessage() const {
    if (!messageMediaContainer_) return {};
    const QString kind = messageMediaContainer_->ui::View::accessibilityLabel();
    const QString content = messageMediaContainer_->ui::View::accessibilityValue();
    // For example, a kind "Message" with value "Hello" is spoken as "Message, Hello"; with an
    // empty value only the kind is spoken.
    return content.isEmpty() ? kind : kind + QStringLiteral(", ") + content;
}

QString MessageCellWithMarkers::shownTime() const {
    return sentDateLabel_ && !sentDateLabel_->isHidden() ? sentDateLabel_->text() : QString();
}

void MessageCellWithMarkers::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double width = bounds().width();
    // Frames run top to bottom: header top gap, header, bubble top gap, then the bubble. With
    // every constant zero, the bubble starts at 0.
    double y = groupedDateLabelTopConstraint_->constant();
    groupedDateLabel_->setFrame(QRectF(0, y, width, groupedDateLabelHeightConstraint_->constant()));
    y += groupedDateLabelHeightConstraint_->constant() + mediaContainerTopConstraint_->constant();
    const QSizeF bubble = messageMediaContainer_->sizeThatFits(QSizeF());
    // A sent bubble hugs the right edge: in a row 320 wide, a bubble 200 wide starts at 120 minus
    // BubbleSideMargin. A received bubble starts at BubbleSideMargin.
    const double x = sentBySelf_ ? width - BubbleSideMargin - bubble.width() : BubbleSideMargin;
    const QRectF bubbleFrame(QPointF(x, y), bubble);
    messageMediaContainer_->setFrame(bubbleFrame);
    layoutMarkerRow(bubbleFrame);
}

void MessageCellWithMarkers::layoutMarkerRow(const QRectF& bubble) {
    const double height = sentDateLabelHeightConstraint_->constant();
    // The time line starts one margin inside the bubble's left edge and runs to one margin short
    // of the row's right edge. The spacing above it applies only when the line has height, so a
    // collapsed line adds nothing below the bubble.
    sentDateLabel_->setFrame(QRectF(bubble.left() + BubbleSideMargin,
                                    bubble.bottom() + (height > 0 ? MarkerRowSpacing : 0),
                                    bounds().width() - bubble.left() - 2 * BubbleSideMargin, height));
}

}  // namespace tovrin
