/*
 * Drives an inbox row inside a shown window and checks, through its public accessors, its unread
 * badge, message preview, favourite mark, hidden state, accessibility text, thumbnail loading and
 * thumbnail tap. Each test starts from the fixture, which sizes a 375 by 667 window, adds a fresh
 * cell from its nib and lays it out at row height. Most tests then call fill to give the row a
 * name, preview, date and count before reading frames or labels. Thumbnail checks drain the main
 * queue so that promise deliveries reach the cell before its pixels are read.
 */
#include "Inbox/Screens/InboxCell.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <memory>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/IsolatedText.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A row of the list's size in a window, as the list shows it.
class InboxCellTest : public testing::Test {
protected:
    InboxCellTest() {
        window.resize(375, 667);
        window.show();
        window.addSubview(cell);
        // The row is laid out once here, so frames read by a test are settled even before fill
        // runs.
        cell->setFrame(QRectF(0, 100, 375, InboxCell::RowHeight));
        cell->layoutIfNeeded();
    }

    // Sets every text the row shows and reveals the hidden elements; the preview is marked
    // received, so no share glyph is prefixed, and layout runs last so frames follow the new
    // count.
    void fill(const QString& name, quint32 unread) {
        cell->setDisplayName(name);
        cell->setMessagePreview(QStringLiteral("See you at eight"), true);
        cell->setLastMessageDate(QStringLiteral("5h ago"));
        cell->setUnreadMessageCount(unread);
        // Without this the labels stay hidden, as a new row's are.
        cell->shouldHideUIElements(false);
        cell->layoutIfNeeded();
    }

    // A single-coloured 20 by 20 image, so any one pixel tells which image the button shows.
    static QImage solid(const QColor& color) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }
    // With solid images, the pixel at (5, 5) equals the fill colour of whatever the button
    // currently shows.
    QRgb shownColor() const { return cell->thumbnailButton()->currentImage().image().pixel(5, 5); }

    ui::Window window;
    // Members initialise before the constructor body, so the cell exists when it is added to the
    // window.
    InboxCell* cell = InboxCell::fromNib();
};

TEST_F(InboxCellTest, TheBadgeGrowsWithTheCountAndTheTextsFollowIt) {
    const QColor light(240, 241, 242);
    struct Case {
        quint32 count;
        std::optional<QString> badge;
        const char* face;
        QColor texts;
    };
    // The cases run in order on one cell, so each also checks the change from the previous count;
    // for example, 12 back to 1 must shrink the badge to a circle again. Zero gives no badge text,
    // a medium face and gray texts, while any other count gives bold and light.
    const std::vector<Case> cases{
        {0, std::nullopt, "DINOT-Medium", tovrinGray3Color()},
        {3, QString("3"), "DINOT-Bold", light},
        {12, QString("12"), "DINOT-Bold", light},
        {1, QString("1"), "DINOT-Bold", light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fill("Ann", c.count);
        BadgeBubbleView* badge = cell->unreadCountBadge();
        EXPECT_EQ(badge->badgeText(), c.badge);
        EXPECT_EQ(cell->messageLabel()->font(), tovrinFont(c.face, 16));
        EXPECT_EQ(cell->messageLabel()->textColor(), c.texts);
        EXPECT_EQ(cell->displayNameLabel()->textColor(), c.texts);
        const QSizeF size = badge->intrinsicContentSize();
        EXPECT_EQ(badge->frame().size(), size);
        const QSizeF label = badge->badgeLabel()->intrinsicContentSize();
        if (c.count == 0) {
            EXPECT_EQ(size, QSizeF(0, 0));
        } else {
            // The badge is two points taller than its label.
            EXPECT_EQ(size.height(), label.height() + 2);
            EXPECT_EQ(badge->badgeLabel()->font(), tovrinFont("DINOT-Bold", 13));
        }
        if (c.count == 12) {
            // Two digits make the badge wider than it is tall.
            EXPECT_GT(size.width(), size.height());
        }
        // One digit is a circle whenever the digit is narrow enough beside its line's height.
        if (c.count == 1 || c.count == 3) {
            // This guards the premise: if the digit were wider than the label height less 6, the
            // circle check would not apply, so the case stops instead.
            ASSERT_LE(label.width(), label.height() - 6);
            EXPECT_EQ(size.width(), size.height());
        }
    }
    test::saveScreenshot(cell, "inbox-cell-badge-one");
    // Three digits, to capture the widest badge.
    fill("Ann", 128);
    test::saveScreenshot(cell, "inbox-cell-badge-wide");
}

TEST_F(InboxCellTest, OnlyTheMembersOwnMessageBeginsWithTheShareGlyph) {
    // The assertion keeps the expected strings below distinct from plain text.
    const QString glyph = ui::IconFont::stringForIconName("fa-share");
    ASSERT_FALSE(glyph.isEmpty());
    struct Case {
        QString preview;
        bool received;
        QString shown;
    };
    // A sent preview is prefixed by the glyph and a space; a received or empty preview is shown
    // unchanged.
    const std::vector<Case> cases{
        {"On my way", false, glyph + " On my way"},
        {"On my way", true, "On my way"},
        {"", false, ""},
        {"Photo", false, glyph + " Photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview.toStdString() + (c.received ? " received" : " sent"));
        cell->setMessagePreview(c.preview, c.received);
        EXPECT_EQ(cell->messageLabel()->attributedText().string(), c.shown);
        if (!c.shown.isEmpty() && !c.received) {
            // Only the first character is checked, and it must carry the icon font at size 11.
            EXPECT_EQ(cell->messageLabel()->attributedText().attributesAt(0).font,
                      ui::IconFont::fontOfSize(11));
        }
    }
}

TEST_F(InboxCellTest, TheFavouriteMarkTakesItsPlaceBeforeTheName) {
    fill("Ann", 0);
    const double plainLeft = cell->displayNameLabel()->frame().left();
    // The test expects priority 997 while not a favourite and 999 once favourite.
    EXPECT_EQ(cell->favoriteToDisplayNameConstraint()->priority(), 997.0f);
    EXPECT_TRUE(cell->favoriteIndicatorImageView()->image().isNull());

    cell->setFavorite(true);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->favoriteToDisplayNameConstraint()->priority(), 999.0f);
    EXPECT_FALSE(cell->favoriteIndicatorImageView()->image().isNull());
    const QRectF mark = cell->favoriteIndicatorImageView()->frame();
    // The name must start at or after the mark's right edge, and further right than without the
    // mark.
    EXPECT_GE(cell->displayNameLabel()->frame().left(), mark.right());
    EXPECT_GT(cell->displayNameLabel()->frame().left(), plainLeft);

    cell->setFavorite(false);
    cell->layoutIfNeeded();
    // Unmarking returns the name exactly to its former position.
    EXPECT_EQ(cell->displayNameLabel()->frame().left(), plainLeft);
    // The empty mark takes no room over the name.
    EXPECT_EQ(cell->favoriteIndicatorImageView()->frame().width(), 0);
}

TEST_F(InboxCellTest, ANewRowShowsOnlyItsPhotoAndOnlineMarkUntilItsRecordCame) {
    // These five views are hidden on a fresh cell; the identifier names the failing view.
    const std::vector<ui::View*> texts{cell->messageLabel(), cell->favoriteIndicatorImageView(),
                                       cell->messageActivityTimeLabel(), cell->displayNameLabel(),
                                       cell->unreadCountBadge()};
    for (ui::View* view : texts)
        EXPECT_TRUE(view->isHidden()) << view->accessibilityIdentifier().toStdString();
    EXPECT_FALSE(cell->thumbnailButton()->isHidden());
    EXPECT_FALSE(cell->onlineIndicatorImageView()->isHidden());
    // The photo button starts with the placeholder image.
    EXPECT_EQ(cell->thumbnailButton()->currentImage(), ui::Image::named("cascade-placeholder"));
    EXPECT_TRUE(cell->displayName().isEmpty());

    cell->shouldHideUIElements(false);
    for (ui::View* view : texts)
        EXPECT_FALSE(view->isHidden()) << view->accessibilityIdentifier().toStdString();

    cell->setShowsBottomSeparator(false);
    EXPECT_TRUE(cell->separatorView()->isHidden());
    cell->setShowsBottomSeparator(true);
    EXPECT_FALSE(cell->separatorView()->isHidden());
}

TEST_F(InboxCellTest, TheRowReadsAsOneItemNamedByItsPeerWithEverythingItShows) {
    // The label is "Conversation" until a name is set.
    EXPECT_EQ(cell->accessibilityLabel(), "Conversation") << "before the peer's record comes";
    fill("Ann", 3);
    cell->setOnline(true);
    cell->setFavorite(true);
    EXPECT_TRUE(cell->isAccessibilityElement());
    EXPECT_EQ(cell->accessibilityLabel(), "Ann");
    // The value lists online state, favourite, unread count, sent or received with the date, then
    // the message.
    EXPECT_EQ(cell->accessibilityValue(),
              "User is Online, User is a Favorite. 3 unread messages. Message received 5h ago, "
              "Message: See you at eight");
    cell->setOnline(false);
    cell->setFavorite(false);
    cell->setUnreadMessageCount(0);
    cell->setMessagePreview("Photo", false);
    // Without favourite that part is left out, a zero count is still spoken, and a preview that is
    // not received reads as sent.
    EXPECT_EQ(cell->accessibilityValue(),
              "User is Offline. 0 unread messages. Message sent 5h ago, Message: Photo");
}

// A member's text of any length reaches a screen reader as the chat's rows have it: a megabyte last
// message by its first thousand characters, a name of ten thousand controls and marks by its
// beginning, the rest of the row still said after it.
TEST_F(InboxCellTest, ALongNameAndLastMessageAreHeardByTheirBeginning) {
    // Each unit is 14 characters: "A", 12 combining acute accents and a bell control, so the loop
    // stops at 715 units, or 10010 characters.
    QString name;
    while (name.size() < 10000) name += QStringLiteral("A") + QString(12, QChar(0x0301)) + QChar(0x0007);
    fill(name, 1);
    // 1 << 20 gives a preview of 1048576 characters.
    cell->setMessagePreview(QString(1 << 20, QLatin1Char('m')), true);
    // The row is read through Qt's accessibility interface, as a screen reader would read it.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(cell);
    const QString heardName = row->text(QAccessible::Name);
    const QString heardValue = row->text(QAccessible::Value);
    // The name may run one character past ShownLength, room for a trailing mark such as the
    // value's ellipsis.
    EXPECT_LE(heardName.size(), ui::LongText::ShownLength + 1) << heardName.size();
    EXPECT_TRUE(heardName.startsWith(QStringLiteral("A"))) << heardName.left(10).toStdString();
    // The value gets 100 characters beyond ShownLength for the status text before the message.
    EXPECT_LE(heardValue.size(), ui::LongText::ShownLength + 100) << heardValue.size();
    // Online was never set, so it reads Offline; the count of 1 still reads "1 unread messages".
    EXPECT_TRUE(heardValue.startsWith(QStringLiteral("User is Offline. 1 unread messages.")))
        << heardValue.left(60).toStdString();
    // The message is cut and marked with an ellipsis, not dropped, and it still comes last.
    EXPECT_TRUE(heardValue.endsWith(QString(10, QLatin1Char('m')) + QStringLiteral("…")));
}

TEST_F(InboxCellTest, ATakenOverRowNeverShowsThePhotoOfItsFormerConversation) {
    // The placeholder's pixel is read before any promise is given.
    const QRgb placeholder = cell->thumbnailButton()->currentImage().image().pixel(5, 5);
    auto [former, formerResolver] = Promise<QImage>::pending();
    auto [current, currentResolver] = Promise<QImage>::pending();
    cell->setThumbnailImagePromise(former);
    // Replacing the promise must cancel the former one.
    cell->setThumbnailImagePromise(current);
    EXPECT_TRUE(former.isCancelled());
    // A cancelled promise fulfilled afterwards must not change the image, even once queued work
    // has run.
    formerResolver.fulfill(solid(Qt::red));
    test::drainMainQueue();
    EXPECT_EQ(shownColor(), placeholder);
    // The label changes only when a real photo shows.
    EXPECT_EQ(cell->thumbnailButton()->accessibilityLabel(), "DefaultProfileImage");
    currentResolver.fulfill(solid(Qt::blue));
    test::drainMainQueue();
    EXPECT_EQ(shownColor(), QColor(Qt::blue).rgb());
    EXPECT_EQ(cell->thumbnailButton()->accessibilityLabel(), "Thumbnail With Profile Image");

    // A photo that came just before the row was taken over, its delivery still on the way.
    auto [late, lateResolver] = Promise<QImage>::pending();
    cell->setThumbnailImagePromise(late);
    // The photo is fulfilled before the row is cleared, but its delivery is still queued; draining
    // must leave the placeholder.
    lateResolver.fulfill(solid(Qt::green));
    cell->setThumbnailImagePromise({});
    test::drainMainQueue();
    EXPECT_EQ(shownColor(), placeholder);

    // A photo at hand shows at once; one that fails leaves the placeholder.
    cell->setThumbnailImagePromise(Promise<QImage>::resolved(solid(Qt::yellow)));
    EXPECT_EQ(shownColor(), QColor(Qt::yellow).rgb());
    // A rejected promise restores the placeholder once drained.
    cell->setThumbnailImagePromise(Promise<QImage>::rejected(Error("test", 9)));
    test::drainMainQueue();
    EXPECT_EQ(shownColor(), placeholder);
}

class RecordingCellDelegate : public InboxCellDelegate {
public:
    // Records the cell passed with each tap, in call order.
    void inboxCellDidTapThumbnail(InboxCell& cell) override { tapped.push_back(&cell); }
    std::vector<InboxCell*> tapped;
};

TEST_F(InboxCellTest, TappingThePhotoTellsTheDelegate) {
    // The test holds the delegate for its whole run, so the recorded taps stay readable.
    const auto delegate = std::make_shared<RecordingCellDelegate>();
    cell->setDelegate(delegate);
    fill("Ann", 0);
    test::tap(cell->thumbnailButton());
    // One tap must give exactly one call, and that call must carry this cell.
    ASSERT_EQ(delegate->tapped.size(), 1u);
    EXPECT_EQ(delegate->tapped.front(), cell);
}

}  // namespace
}  // namespace tovrin
