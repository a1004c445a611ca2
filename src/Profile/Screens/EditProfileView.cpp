/*
 * Builds the profile editor form: a centred photo with a camera badge, followed by a vertical list
 * of rows, hairlines, grey section bands and social-network rows with logo icons. The constructor
 * has to call `setupRows` before `setupLayout` and `setupToolbar`, because both use the row
 * pointers that `setupRows` fills. `items_` and `icons_` are filled in `setupLayout` and read by
 * `layoutForWidth`. `layoutForWidth` serves both to measure the form (`sizeThatFits`) and to place
 * it (`layoutSubviews`), which also resizes the form and its scroll view's content when the height
 * changes. One keyboard toolbar with a Done button is shared by every row that edits with a
 * keyboard.
 */
#include "Profile/Screens/EditProfileView.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "Profile/Screens/EditProfileSpacerView.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/LabelledTextViewWithDisclosure.h"
#include "Profile/Screens/ProfileAttributePicker.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextView.h"

namespace tovrin {

namespace {

// Each logo is placed this many points above the top of its social row.
constexpr double LogoRise = 3;

// The desktop keyboard has no autocorrection to turn off.
LabelledTextViewWithCharacterLimit* characterLimitRow(const QString& title, const QString& placeholder,
                                                      quint32 maximumLength) {
    auto* row = new LabelledTextViewWithCharacterLimit();
    row->setLabel(title);
    row->setPlaceholder(placeholder);
    // Every row starts with an empty text, so only its placeholder shows.
    row->setText(QString(""));
    row->setMaximumLength(maximumLength);
    return row;
}

// A handle: one word, no counter.
LabelledTextViewWithCharacterLimit* handleRow(const QString& title, const QString& placeholder,
                                              quint32 maximumLength) {
    auto* row = characterLimitRow(title, placeholder, maximumLength);
    row->setAllowsMultipleLines(false);
    row->setAllowsWhiteSpaces(false);
    row->setLengthCounterHidden(true);
    return row;
}

LabelledTextViewWithDisclosure* disclosureRow(const QString& title) {
    auto* row = new LabelledTextViewWithDisclosure();
    row->setLabel(title);
    // A list row with nothing chosen shows "n/a".
    row->setPlaceholder(localizedString("n/a"));
    row->setText(QString(""));
    return row;
}

}  // namespace

EditProfileView::EditProfileView(QWidget* parent) : ui::View(parent) {
    setBackgroundColor(Qt::white);
    profileImageView_ = new ModeratedImageView();
    profileImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    profileImageView_->setAccessibilityIdentifier(QStringLiteral("ProfileImageView"));
    profileImageView_->awakeFromNib();
    profileImageView_->setBackgroundColor(tovrinDefaultImageBackgroundColor());
    cameraImageView_ = new ui::ImageView();
    cameraImageView_->setImage(ui::Image::named(QStringLiteral("edit-profile-camera")));
    cameraImageView_->setUserInteractionEnabled(false);
    setupRows();
    setupLayout();
    setupToolbar();
    // Drawn above the photo and the rows whatever the order of the subviews.
    cameraImageView_->raise();
}

EditProfileView::~EditProfileView() = default;

void EditProfileView::setupRows() {
    // The name accepts up to 15 characters and About Me up to 250.
    editNameView_ = characterLimitRow(QStringLiteral("My Name"), QString(), 15);
    editAboutMeView_ =
        characterLimitRow(QStringLiteral("About Me"), QStringLiteral("Tell us about more stud..."), 250);
    // Only About Me wraps onto several lines. The name keeps the single-line default.
    editAboutMeView_->setAllowsMultipleLines(true);
    editAgeView_ = new BasicEditProfileAttributeView();
    editAgeView_->setAttributeName(QStringLiteral("Age"));
    editAgeView_->setPlaceholder(localizedString("n/a"));
    editAgeView_->setKeyboardType(ui::KeyboardType::NumberPad);
    editShowAgeView_ = new EditProfileAttributeToggle();
    editShowAgeView_->setAttributeName(QStringLiteral("Show Age"));
    editHeightView_ = new ProfileAttributePicker(QStringLiteral("Height"), {});
    editWeightView_ = new ProfileAttributePicker(QStringLiteral("Weight"), {});
    editBodyTypeView_ = new ProfileAttributePicker(QStringLiteral("Body Type"), {});
    editEthnicityView_ = new ProfileAttributePicker(QStringLiteral("Ethnicity"), {});
    editRelationshipStatusView_ = new ProfileAttributePicker(QStringLiteral("Relationship Status"), {});
    editTribesView_ = disclosureRow(localizedString("My Tribes"));
    editLookingForView_ = disclosureRow(localizedString("I'm Looking For"));
    editInstagramView_ =
        handleRow(localizedString("Instagram"), localizedString("your instagram username"), 50);
    // Twitter handles are limited to 15 characters, while the Instagram and Facebook usernames
    // allow 50.
    editTwitterView_ = handleRow(localizedString("Twitter@"), localizedString("your twitter handle"), 15);
    // The "@" belongs to the handle typed after the title, not to the network's name.
    editTwitterView_->setAccessibilityLabel(localizedString("Twitter"));
    editFacebookView_ = handleRow(localizedString("Facebook"), localizedString("your facebook username"), 50);
    // Gives each row a fixed identifier, so tests can find rows whatever their title or language.
    const std::pair<ui::View*, const char*> identified[] = {
        {editNameView_, "EditNameView"},
        {editAboutMeView_, "EditAboutMeView"},
        {editShowAgeView_, "EditShowAgeView"},
        {editAgeView_, "EditAgeView"},
        {editHeightView_, "EditHeightView"},
        {editWeightView_, "EditWeightView"},
        {editBodyTypeView_, "EditBodyTypeView"},
        {editEthnicityView_, "EditEthnicityView"},
        {editRelationshipStatusView_, "EditRelationshipStatusView"},
        {editTribesView_, "EditTribesView"},
        {editLookingForView_, "EditLookingForView"},
        {editInstagramView_, "EditInstagramView"},
        {editTwitterView_, "EditTwitterView"},
        {editFacebookView_, "EditFacebookView"}};
    // Latin-1 is enough here, because every identifier is plain ASCII.
    for (const auto& [view, identifier] : identified)
        view->setAccessibilityIdentifier(QString::fromLatin1(identifier));
}

ui::Label* EditProfileView::buildSocialNetworkIcon(const QString& iconName, const QColor& color) {
    auto* label = new ui::Label(ui::IconFont::stringForIconName(iconName));
    label->setFont(ui::IconFont::fontOfSize(25));
    label->setTextColor(color);
    label->setTextAlignment(Qt::AlignCenter);
    return label;
}

// Builds a grey band with a hairline at its top and at its bottom. The bottom line's position
// depends on the height the band is given, so `layoutForWidth` places both lines again once the
// band's height is known.
ui::View* EditProfileView::buildSpacerView() {
    auto* band = new ui::View();
    band->setBackgroundColor(tovrinEditProfileBackgroundColor());
    auto* top = new EditProfileSpacerView();
    top->setAccessibilityIdentifier(QStringLiteral("topBorder"));
    auto* bottom = new EditProfileSpacerView();
    bottom->setAccessibilityIdentifier(QStringLiteral("bottomBorder"));
    band->addSubview(top);
    band->addSubview(bottom);
    const double line = top->lineHeight();
    // The band's height is fixed here because `layoutForWidth` reads a band's height from its
    // frame instead of asking `sizeThatFits`. The width stays 0 until layout sets it.
    band->setFrame(QRectF(0, 0, 0, SectionBandHeight + 2 * line));
    return band;
}

void EditProfileView::setupLayout() {
    // The order Instagram, Twitter, Facebook must match `networks` below and the `icons_` indices
    // used in `items_`.
    icons_ = {buildSocialNetworkIcon(QStringLiteral("fa-instagram"), instagramColor()),
              buildSocialNetworkIcon(QStringLiteral("fa-twitter"), twitterColor()),
              buildSocialNetworkIcon(QStringLiteral("fa-facebook-square"), facebookBlueColor())};
    // A logo's glyph lies in the icon font's private range, which a screen reader cannot say: each
    // is heard as the picture of its network.
    const QString networks[] = {localizedString("Instagram"), localizedString("Twitter"),
                                localizedString("Facebook")};
    for (size_t index = 0; index < icons_.size(); ++index) {
        icons_[index]->setAccessibilityRole(QAccessible::Graphic);
        icons_[index]->setAccessibilityLabel(networks[index]);
    }
    using Kind = Item::Kind;
    // Each helper wraps one view with its kind. Only social rows carry an icon.
    const auto row = [](ui::View* view) { return Item{view, Kind::Row, nullptr}; };
    const auto line = [] { return Item{new EditProfileSpacerView(), Kind::Line, nullptr}; };
    const auto band = [] { return Item{buildSpacerView(), Kind::Band, nullptr}; };
    // The list order is the on-screen order from top to bottom: hairlines separate rows within a
    // section, and bands separate the sections.
    items_ = {row(editNameView_),
              line(),
              row(editAboutMeView_),
              band(),
              row(editShowAgeView_),
              line(),
              row(editAgeView_),
              line(),
              row(editHeightView_),
              line(),
              row(editWeightView_),
              line(),
              row(editBodyTypeView_),
              line(),
              row(editEthnicityView_),
              line(),
              row(editRelationshipStatusView_),
              line(),
              row(editTribesView_),
              line(),
              row(editLookingForView_),
              band(),
              Item{editInstagramView_.data(), Kind::SocialRow, icons_[0]},
              Item{new EditProfileSpacerView(), Kind::SocialLine, nullptr},
              Item{editTwitterView_.data(), Kind::SocialRow, icons_[1]},
              Item{new EditProfileSpacerView(), Kind::SocialLine, nullptr},
              Item{editFacebookView_.data(), Kind::SocialRow, icons_[2]},
              band()};
    // Each item's view, and any icon it has, becomes a direct subview of the form so that
    // `layoutForWidth` can frame it.
    for (const Item& item : items_) {
        addSubview(item.view);
        if (item.icon) addSubview(item.icon);
    }
    // The photo and its badge are added after the rows.
    addSubview(profileImageView_);
    addSubview(cameraImageView_);
}

void EditProfileView::setupToolbar() {
    toolbar_ = ui::sharedWidget(new ui::Toolbar());
    toolbar_->setAccessibilityIdentifier(QStringLiteral("EditProfileKeyboardToolbar"));
    doneButton_ = std::make_shared<ui::BarButtonItem>(localizedString("Done"), ui::BarButtonItem::Style::Done,
                                                      ui::BarButtonItem::Action());
    doneButton_->setAccessibilityIdentifier(QStringLiteral("KeyboardDoneButton"));
    toolbar_->setItems({ui::BarButtonItem::flexibleSpace(), doneButton_});
    toolbar_->setTranslucent(false);
    // The toolbar takes its natural size, since it is shown above the keyboard and not laid out in
    // this form.
    toolbar_->setFrame(QRectF(QPointF(), toolbar_->sizeThatFits(QSizeF())));
    // All six keyboard rows share this one toolbar and its Done button.
    editNameView_->setInputAccessoryView(toolbar_);
    editAboutMeView_->setInputAccessoryView(toolbar_);
    editAgeView_->setInputAccessoryView(toolbar_);
    editInstagramView_->setInputAccessoryView(toolbar_);
    editTwitterView_->setInputAccessoryView(toolbar_);
    editFacebookView_->setInputAccessoryView(toolbar_);
}

// The five picker rows, in on-screen order.
std::vector<ProfileAttributePicker*> EditProfileView::pickerRows() const {
    return {editHeightView_, editWeightView_, editBodyTypeView_, editEthnicityView_,
            editRelationshipStatusView_};
}

// The six rows that bring up a keyboard, which are the same six that were given the toolbar.
std::vector<ui::View*> EditProfileView::keyboardRows() const {
    return {editNameView_,      editAboutMeView_, editAgeView_,
            editInstagramView_, editTwitterView_, editFacebookView_};
}

QWidgetList EditProfileView::accessibilityOrder(QWidgetList shown) const {
    return ui::accessibility::inReadingOrder(std::move(shown));
}

// This measures without moving anything.
QSizeF EditProfileView::sizeThatFits(const QSizeF& size) const {
    return QSizeF(size.width(), layoutForWidth(size.width(), false));
}

// A row that grew or shrank (about-me, an opened wheel) changes the form's height, and with it the
// content of the scroll view that holds the form.
void EditProfileView::layoutSubviews() {
    // The height comes from placing every item at the current width.
    const double height = layoutForWidth(bounds().width(), true);
    // A height that changed by less than 0.01 leaves the form's frame and the scroll view's
    // content size untouched.
    if (std::abs(height - frame().height()) < 0.01) return;
    setFrame(QRectF(frame().topLeft(), QSizeF(frame().width(), height)));
    // The content size is updated only when the form sits directly in a scroll view.
    if (auto* scrollView = qobject_cast<ui::ScrollView*>(superview()))
        scrollView->setContentSize(QSizeF(frame().width(), height));
}

// When `place` is false, this only adds up the height the form needs at `width`. When it is true,
// it also sets each frame. Every item is preceded by `Spacing`, and the result is the bottom of
// the last item, with nothing added below it.
double EditProfileView::layoutForWidth(double width, bool place) const {
    const QRectF photo((width - PhotoSide) / 2, 0, PhotoSide, PhotoSide);
    double iconWidth = 0;
    // All social rows start after the widest logo, so their text lines up.
    for (const auto& icon : icons_) iconWidth = std::max(iconWidth, icon->intrinsicContentSize().width());
    // With a `Spacing` of 10 and a widest logo of 25, social rows start at x 45, and in a 375-wide
    // form they are 320 wide.
    const double socialX = Spacing + iconWidth + Spacing;
    if (place) {
        profileImageView_->setFrame(photo);
        cameraImageView_->setFrame(QRectF(photo.right() - CameraBadgeSide, photo.bottom() - CameraBadgeSide,
                                          CameraBadgeSide, CameraBadgeSide));
    }
    double y = photo.bottom();
    for (const Item& item : items_) {
        // Items are stacked below the photo's bottom edge.
        y += Spacing;
        QRectF frame;
        // Rows are inset on both sides. Hairlines are inset on the left only and run to the right
        // edge. Bands span the whole width. Social rows and social hairlines start after the logo
        // column.
        switch (item.kind) {
            case Item::Kind::Row:
                frame = QRectF(Spacing, y, width - 2 * Spacing, 0);
                break;
            case Item::Kind::Line:
                frame = QRectF(Spacing, y, width - Spacing, 0);
                break;
            case Item::Kind::Band:
                frame = QRectF(0, y, width, 0);
                break;
            case Item::Kind::SocialRow:
                frame = QRectF(socialX, y, width - socialX - Spacing, 0);
                break;
            case Item::Kind::SocialLine:
                frame = QRectF(socialX, y, width - socialX, 0);
                break;
        }
        // A band keeps the height set in `buildSpacerView`. Every other item reports its height
        // for the width it has just been given.
        if (item.kind == Item::Kind::Band) {
            frame.setHeight(item.view->frame().height());
        } else {
            frame.setHeight(item.view->sizeThatFits(QSizeF(frame.width(), 0)).height());
        }
        if (place) {
            item.view->setFrame(frame);
            if (item.kind == Item::Kind::Band) {
                // The band's hairlines are told apart by the identifiers set in `buildSpacerView`.
                // The top line is placed at 0, and the bottom line one line height above the
                // band's bottom edge.
                const auto borders =
                    item.view->findChildren<EditProfileSpacerView*>(Qt::FindDirectChildrenOnly);
                for (auto* border : borders) {
                    const double line = border->lineHeight();
                    const bool top = border->accessibilityIdentifier() == QLatin1String("topBorder");
                    border->setFrame(QRectF(0, top ? 0 : frame.height() - line, frame.width(), line));
                }
            }
            // The logo sits at the left margin, in a column as wide as the widest logo.
            if (item.icon)
                item.icon->setFrame(
                    QRectF(Spacing, y - LogoRise, iconWidth, item.icon->intrinsicContentSize().height()));
        }
        // The next item starts at this item's bottom edge, plus `Spacing`.
        y = frame.bottom();
    }
    return y;
}

}  // namespace tovrin
