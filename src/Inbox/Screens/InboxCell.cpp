#include "Inbox/Screens/InboxCell.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/LongText.h"

namespace tovrin {

namespace {

constexpr double Margin = 12;
constexpr double ThumbnailSide = 52;
constexpr double OnlineSide = 8;
constexpr double FavoriteSide = 14;
constexpr double MarkSpacing = 4;
constexpr double NameTop = 14;
constexpr double LineHeight = 20;
constexpr double PreviewTop = 38;
constexpr double Gap = 8;

QColor unreadTextColor() {
    return QColor(240, 241, 242);
}

// Decoded once for every row.
const ui::Image& namedImage(const char* name) {
    static std::map<QString, ui::Image> images;
    const QString key = QString::fromLatin1(name);
    auto found = images.find(key);
    if (found == images.end()) found = images.emplace(key, ui::Image::named(key)).first;
    return found->second;
}

// The photo fills the button, cropped to its square.
class ThumbnailButton : public ui::Button {
public:
    ThumbnailButton() : Button(Type::Custom) {
        imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
        setAdjustsImageWhenHighlighted(false);
    }

protected:
    void layoutSubviews() override {
        Button::layoutSubviews();
        imageView()->setFrame(bounds());
    }
};

}  // namespace

const QString InboxCell::ReuseIdentifier = QStringLiteral("InboxCell");

InboxCell* InboxCell::fromNib() {
    auto* cell = new InboxCell();
    cell->buildSubviews();
    cell->awakeFromNib();
    return cell;
}

InboxCell::InboxCell(QWidget* parent) : TableViewCell(Style::Default, parent) {}

void InboxCell::buildSubviews() {
    ui::View* content = contentView();
    thumbnailButton_ = new ThumbnailButton();
    thumbnailButton_->setAccessibilityIdentifier(QStringLiteral("thumbnailButton"));
    const QPointer<InboxCell> guard(this);
    thumbnailButton_->addTarget(ui::Control::TouchUpInside, [guard](ui::Control&) {
        if (guard) guard->didTapThumbnail();
    });
    content->addSubview(thumbnailButton_);

    displayNameLabel_ = new ui::Label();
    displayNameLabel_->setAccessibilityIdentifier(QStringLiteral("displayNameLabel"));
    messageLabel_ = new ui::Label();
    messageLabel_->setAccessibilityIdentifier(QStringLiteral("messageLabel"));
    messageActivityTimeLabel_ = new ui::Label();
    messageActivityTimeLabel_->setAccessibilityIdentifier(QStringLiteral("messageActivityTimeLabel"));
    onlineIndicatorImageView_ = new ui::ImageView();
    onlineIndicatorImageView_->setAccessibilityIdentifier(QStringLiteral("onlineIndicatorImageView"));
    favoriteIndicatorImageView_ = new ui::ImageView();
    favoriteIndicatorImageView_->setAccessibilityIdentifier(QStringLiteral("favoriteIndicatorImageView"));
    unreadCountBadge_ = new BadgeBubbleView();
    separatorView_ = new ui::View();
    separatorView_->setAccessibilityIdentifier(QStringLiteral("separatorView"));
    for (ui::View* view : std::initializer_list<ui::View*>{
             displayNameLabel_, messageLabel_, messageActivityTimeLabel_, onlineIndicatorImageView_,
             favoriteIndicatorImageView_, unreadCountBadge_, separatorView_})
        content->addSubview(view);

    favoriteToDisplayNameConstraint_ =
        std::make_shared<ui::LayoutConstraint>(MarkSpacing, 997, QStringLiteral("favoriteToDisplayName"));
    onlineToDisplayNameConstraint_ =
        std::make_shared<ui::LayoutConstraint>(6, 998, QStringLiteral("onlineToDisplayName"));
    content->addConstraint(favoriteToDisplayNameConstraint_);
    content->addConstraint(onlineToDisplayNameConstraint_);
}

void InboxCell::awakeFromNib() {
    thumbnailButton_->setCornerRadius(2);
    auto* selection = new ui::View();
    selection->setBackgroundColor(tovrinGrayBlack2Color());
    setSelectedBackgroundView(selection);
    setBackgroundColor(tovrinGrayBlack1Color());
    contentView()->setBackgroundColor(tovrinGrayBlack1Color());
    updateSubviewBackgrounds();

    displayNameLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    messageActivityTimeLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 12));
    messageActivityTimeLabel_->setTextColor(tovrinGray3Color());
    messageActivityTimeLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    onlineIndicatorImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    favoriteIndicatorImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    separatorView_->setBackgroundColor(QColor(52, 53, 57));

    defaultThumbnailImage_ = tvr_defaultMemberImage();
    thumbnailButton_->setImage(defaultThumbnailImage_, ui::Control::Normal);
    displayNameLabel_->setText(QString());
    messageLabel_->setText(QString());
    setOnline(false);
    setUnreadMessageCount(0);
    shouldHideUIElements(true);
}

const QString& InboxCell::displayName() const {
    return displayNameLabel_->text();
}

void InboxCell::setDisplayName(const QString& displayName) {
    displayNameLabel_->setText(displayName);
    accessibilityLabelDidChange();
}

const QString& InboxCell::lastMessageDate() const {
    return messageActivityTimeLabel_->text();
}

void InboxCell::setLastMessageDate(const QString& lastMessageDate) {
    messageActivityTimeLabel_->setText(lastMessageDate);
    setNeedsLayout();
    accessibilityValueDidChange();
}

void InboxCell::setMessagePreview(const QString& messagePreview, bool wasReceived) {
    messagePreview_ = messagePreview;
    wasReceived_ = wasReceived;
    updateMessageLabel();
    accessibilityValueDidChange();
}

void InboxCell::setUnreadMessageCount(quint32 count) {
    unreadMessageCount_ = count;
    unreadCountBadge_->setBadgeText(count > 0 ? std::optional<QString>(QString::number(count))
                                              : std::nullopt);
    updateTextColors();
    updateMessageLabel();
    setNeedsLayout();
    accessibilityValueDidChange();
}

void InboxCell::setOnline(bool online) {
    online_ = online;
    onlineIndicatorImageView_->setImage(namedImage(online ? "online-indicator" : "offline-indicator"));
    accessibilityValueDidChange();
}

void InboxCell::setFavorite(bool favorite) {
    favorite_ = favorite;
    favoriteIndicatorImageView_->setImage(favorite ? namedImage("favorite-indicator") : ui::Image());
    favoriteToDisplayNameConstraint_->setPriority(favorite ? 999 : 997);
    accessibilityValueDidChange();
}

void InboxCell::setShowsBottomSeparator(bool shows) {
    showsBottomSeparator_ = shows;
    separatorView_->setHidden(!shows);
}

void InboxCell::setThumbnailImagePromise(const Promise<QImage>& promise) {
    if (!thumbnailImagePromise_.isNull()) thumbnailImagePromise_.cancel();
    // A photo that settled before the cancel still has its continuation queued: the generation
    // tells it that the row moved on.
    const quint64 generation = ++thumbnailGeneration_;
    thumbnailButton_->setImage(defaultThumbnailImage_, ui::Control::Normal);
    thumbnailButton_->setAccessibilityIdentifier(QStringLiteral("DefaultProfileImage"));
    thumbnailButton_->setAccessibilityLabel(QStringLiteral("DefaultProfileImage"));
    thumbnailImagePromise_ = promise;
    if (promise.isNull()) return;
    // A photo at hand (the media service's memory) shows at once, so a row filled again keeps its
    // photo instead of blinking through the placeholder.
    if (promise.isFulfilled()) {
        showThumbnail(*promise.value());
        return;
    }
    const QPointer<InboxCell> guard(this);
    promise.then([guard, generation](const QImage& image) {
        if (guard && guard->thumbnailGeneration_ == generation) guard->showThumbnail(image);
    });
    promise.catchError([](const Error&) {});
}

void InboxCell::showThumbnail(const QImage& image) {
    thumbnailButton_->setImage(ui::Image(image, image.devicePixelRatio()), ui::Control::Normal);
    thumbnailButton_->setAccessibilityLabel(QStringLiteral("Thumbnail With Profile Image"));
}

void InboxCell::shouldHideUIElements(bool hide) {
    for (ui::View* view :
         std::initializer_list<ui::View*>{messageLabel_, favoriteIndicatorImageView_,
                                          messageActivityTimeLabel_, displayNameLabel_, unreadCountBadge_})
        view->setHidden(hide);
    accessibilityValueDidChange();
}

void InboxCell::updateMessageLabel() {
    const QString face =
        unreadMessageCount_ > 0 ? QStringLiteral("DINOT-Bold") : QStringLiteral("DINOT-Medium");
    const QColor color = unreadMessageCount_ > 0 ? unreadTextColor() : tovrinGray3Color();
    ui::AttributedString text;
    // The member's own last message is marked as sent; an empty preview has nothing to mark.
    if (!wasReceived_ && !messagePreview_.isEmpty()) {
        ui::TextAttributes glyph;
        glyph.font = ui::IconFont::fontOfSize(11);
        glyph.foregroundColor = color;
        text.append(ui::AttributedString(ui::IconFont::stringForIconName(QStringLiteral("fa-share")), glyph));
        ui::TextAttributes space;
        space.font = tovrinFont(face, 16);
        text.append(ui::AttributedString(QStringLiteral(" "), space));
    }
    ui::TextAttributes preview;
    preview.font = tovrinFont(face, 16);
    preview.foregroundColor = color;
    text.append(ui::AttributedString(messagePreview_, preview));
    messageLabel_->setFont(tovrinFont(face, 16));
    messageLabel_->setTextColor(color);
    messageLabel_->setAttributedText(text);
}

void InboxCell::updateTextColors() {
    displayNameLabel_->setTextColor(unreadMessageCount_ > 0 ? unreadTextColor() : tovrinGray3Color());
}

// Opaque on the row's colour, or on the selection's while it shows, so nothing behind them is drawn.
void InboxCell::updateSubviewBackgrounds() {
    const QColor ground = isSelected() || isHighlighted() ? tovrinGrayBlack2Color() : tovrinGrayBlack1Color();
    for (ui::View* view : std::initializer_list<ui::View*>{
             unreadCountBadge_, displayNameLabel_, messageLabel_, messageActivityTimeLabel_,
             onlineIndicatorImageView_, favoriteIndicatorImageView_})
        if (view) view->setBackgroundColor(ground);
    contentView()->setBackgroundColor(isSelected() || isHighlighted() ? QColor(Qt::transparent)
                                                                      : tovrinGrayBlack1Color());
}

void InboxCell::setSelected(bool selected) {
    TableViewCell::setSelected(selected);
    updateSubviewBackgrounds();
}

void InboxCell::setHighlighted(bool highlighted) {
    TableViewCell::setHighlighted(highlighted);
    updateSubviewBackgrounds();
}

void InboxCell::didTapThumbnail() {
    if (const auto delegate = delegate_.lock()) delegate->inboxCellDidTapThumbnail(*this);
}

// A row is heard by whom it is with, as a member tells conversations apart; the rest follows.
QString InboxCell::accessibilityLabel() const {
    const QString& name = displayNameLabel_->text();
    return name.isEmpty() ? localizedString("Conversation") : ui::LongText::beginning(name);
}

// The last message is heard as the chat's row has it: its beginning, when it is long.
QString InboxCell::accessibilityValue() const {
    return localizedFormat("User is %@%@. %@ unread messages. Message %@ %@, Message: %@",
                           {online_ ? localizedString("Online") : localizedString("Offline"),
                            favorite_ ? localizedString(", User is a Favorite") : QString(),
                            QString::number(unreadMessageCount_),
                            wasReceived_ ? localizedString("received") : localizedString("sent"),
                            messageActivityTimeLabel_->text(), ui::LongText::beginning(messagePreview_)});
}

void InboxCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    thumbnailButton_->setFrame(
        QRectF(Margin, (area.height() - ThumbnailSide) / 2, ThumbnailSide, ThumbnailSide));
    const double left = Margin + ThumbnailSide + Margin;
    const double right = area.width() - Margin;

    const QSizeF time = messageActivityTimeLabel_->intrinsicContentSize();
    const double timeWidth = std::ceil(std::max(0.0, time.width()));
    messageActivityTimeLabel_->setFrame(QRectF(right - timeWidth, NameTop, timeWidth, LineHeight));

    const double nameLine = NameTop + LineHeight / 2;
    onlineIndicatorImageView_->setFrame(QRectF(left, nameLine - OnlineSide / 2, OnlineSide, OnlineSide));
    const double favoriteLeft = left + OnlineSide + MarkSpacing;
    // The stronger of the two spacings places the name: after the favourite mark while it shows,
    // right after the online mark otherwise, the empty mark then taking no room.
    const ui::LayoutConstraint* spacing = ui::LayoutConstraint::winner(favoriteToDisplayNameConstraint_.get(),
                                                                       onlineToDisplayNameConstraint_.get());
    const bool afterFavorite = spacing == favoriteToDisplayNameConstraint_.get();
    favoriteIndicatorImageView_->setFrame(
        QRectF(favoriteLeft, nameLine - FavoriteSide / 2, afterFavorite ? FavoriteSide : 0, FavoriteSide));
    const double nameLeft = afterFavorite ? favoriteLeft + FavoriteSide + spacing->constant()
                                          : left + OnlineSide + (spacing ? spacing->constant() : 0);
    const double nameRight = right - timeWidth - (timeWidth > 0 ? Gap : 0);
    displayNameLabel_->setFrame(QRectF(nameLeft, NameTop, std::max(0.0, nameRight - nameLeft), LineHeight));

    const QSizeF badge = unreadCountBadge_->intrinsicContentSize();
    const double previewLine = PreviewTop + LineHeight / 2;
    unreadCountBadge_->setFrame(
        QRectF(right - badge.width(), previewLine - badge.height() / 2, badge.width(), badge.height()));
    const double previewRight = right - badge.width() - (badge.width() > 0 ? Gap : 0);
    messageLabel_->setFrame(QRectF(left, PreviewTop, std::max(0.0, previewRight - left), LineHeight));

    separatorView_->setFrame(QRectF(left, area.height() - 0.5, area.width() - left, 0.5));
}

}  // namespace tovrin
