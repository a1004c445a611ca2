// The chat rows' cells, their sizer and layouts, and the title view, built as the screen builds them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QMetaEnum>

#include "Chat/ChatMessage.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatTitleViewDelegate.h"
#include "Chat/Screens/ConversationCollectionLayout.h"
#include "Chat/Screens/LoadingMessagesCell.h"
#include "Chat/Screens/MinimumContentHeightCollectionViewLayout.h"
#include "Chat/Screens/ReceivedMessageCell.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/TextMessage.h"
#include "UserInterface/Nibs.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/views/Window.h"
#include "support/AccessibilityTestSupport.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// The text is long enough to wrap inside the bubble, so the sizer is checked against a multi-line
// height as well as a single line.
const QString LongText = QStringLiteral(
    "A longer message that wraps over several lines of the bubble, so that its height is the text's own "
    "and not a single line's, whatever the font's metrics are.");

// The two photo sizes give one wide and one tall aspect. PhotoUnknown never has a size set, and
// NoLocation has no coordinate.
enum class Kind {
    ShortText,
    LongText,
    EmptyText,
    Photo450x300,
    Photo100x300,
    PhotoUnknown,
    Location,
    NoLocation,
    FailedPhoto
};

// The fields follow the order of the sizer's last four arguments. The full-grid test builds them
// from the bits of a number between 0 and 15.
struct Flags {
    bool server = false;
    bool device = false;
    bool sentDate = false;
    bool groupedDay = false;
};

// Every message shares the ID "m", the sender "7" and the peer "42", so rows differ only in kind
// and status.
std::shared_ptr<ChatMessage> messageOf(Kind kind, quint32 status) {
    const QString me = QStringLiteral("7");
    const QString peer = QStringLiteral("42");
    const Date sent(1'700'000'000);
    switch (kind) {
        case Kind::ShortText:
            return std::make_shared<TextMessage>("m", me, peer, QStringLiteral("Hi"), sent, status);
        case Kind::LongText:
            return std::make_shared<TextMessage>("m", me, peer, LongText, sent, status);
        case Kind::EmptyText:
            return std::make_shared<TextMessage>("m", me, peer, std::nullopt, sent, status);
        case Kind::Photo450x300:
        case Kind::Photo100x300:
        case Kind::PhotoUnknown: {
            auto photo = std::make_shared<ImageMediaHashMessage>("m", me, peer, sent, status, "hash");
            if (kind == Kind::Photo450x300) photo->setImageSize(QSizeF(450, 300));
            if (kind == Kind::Photo100x300) photo->setImageSize(QSizeF(100, 300));
            return photo;
        }
        case Kind::Location:
            return std::make_shared<LocationMessage>("m", me, peer, sent, status, Coordinate{59.91, 10.75});
        case Kind::NoLocation:
            return std::make_shared<LocationMessage>("m", me, peer, sent, status, std::nullopt);
        // A failed photo always takes the failed status, whatever status was passed.
        case Kind::FailedPhoto: {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return std::make_shared<FailedToSendImageMessage>("m", me, peer, sent, ChatMessageStatusFailed,
                                                              image);
        }
    }
    // Only reached with a value outside the enumerators listed above.
    return nullptr;
}

// The content as the chat screen sets it; photos first with their placeholder, then, with `arrived`,
// with the photo itself.
void setContent(MessageCellWithMarkers& cell, const ChatMessage& message, bool arrived) {
    if (const auto* text = dynamic_cast<const TextMessage*>(&message)) {
        cell.setText(text->text().value_or(QString()));
    } else if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        // The placeholder and the bubble size are set first, so the row lays out at its measured
        // height before any photo arrives.
        cell.setImage(ui::Image());
        cell.setPictureSize(MessageMediaContainerView::pictureBubbleSize(photo->imageSize()));
        // A photo whose width is not above 1 never gets an image, even once it has arrived.
        // PhotoUnknown therefore keeps its placeholder.
        if (arrived && photo->imageSize().width() > 1) {
            QImage image(photo->imageSize().toSize(), QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            cell.setImage(ui::Image(image));
        }
    } else if (const auto* location = dynamic_cast<const LocationMessage*>(&message)) {
        cell.setLocation(location->location());
    } else if (const auto* failed = dynamic_cast<const FailedToSendImageMessage*>(&message)) {
        cell.setImage(ui::Image(failed->image()));
        // A failed photo is sized from its own image, using the sizer's default-height rule rather
        // than the bubble rule.
        cell.setPictureSize(ChatMessageCellSizer::defaultHeightPictureSize(QSizeF(failed->image().size())));
    }
}

void configure(MessageCellWithMarkers& cell, const ChatMessage& message, const Flags& flags, bool arrived) {
    setContent(cell, message, arrived);
    // A missing string hides that row: the day header shows "Today" and the time shows "12:34"
    // only when their flag is set.
    cell.setGroupedDateString(flags.groupedDay ? std::optional<QString>("Today") : std::nullopt);
    cell.setSentDateString(flags.sentDate ? std::optional<QString>("12:34") : std::nullopt);
    if (auto* sent = qobject_cast<SentMessageCell*>(&cell)) {
        // Only sent cells show a status and marks. A failed message gets neither mark, and the
        // server's mark wins when both flags are set.
        sent->showWithStatus(message.status());
        if (message.status() != ChatMessageStatusFailed) {
            if (flags.server) {
                sent->showAsLastServerAcknowledgedMessage();
            } else if (flags.device) {
                sent->showAsLastDeviceAcknowledgedMessage();
            }
        }
    }
}

// The bottom of the lowest thing the cell shows.
double laidOutHeight(MessageCellWithMarkers& cell, double rowHeight) {
    // The cell is laid out at a phone-width 375 and at the height under test.
    cell.setFrame(QRectF(0, 0, 375, rowHeight));
    cell.layoutIfNeeded();
    double bottom = 0;
    for (ui::View* view : cell.contentView()->subviews()) {
        // Hidden and collapsed subviews are skipped. The result is the lowest bottom edge among
        // the views that are actually shown.
        if (view->isHidden() || view->frame().height() <= 0) continue;
        bottom = std::max(bottom, view->frame().bottom());
    }
    return bottom;
}

QString describe(Kind kind, quint32 status, const Flags& flags, bool arrived) {
    // Each failing case is labelled with all of its inputs, so the message says which combination
    // broke.
    return QStringLiteral("kind %1 status %2 server %3 device %4 time %5 day %6 arrived %7")
        .arg(int(kind))
        .arg(status)
        .arg(flags.server)
        .arg(flags.device)
        .arg(flags.sentDate)
        .arg(flags.groupedDay)
        .arg(arrived);
}

class ChatCellsTest : public testing::Test {
protected:
    ui::ImmediateAnimations immediate;
    // The sizer is built with an explicit argument. The death test below shows that a
    // default-built sizer ends the process.
    ChatMessageCellSizer sizer{nullptr};
};

TEST_F(ChatCellsTest, EveryRowIsAsHighAsItsLaidOutCellUnderEveryFlagCombination) {
    const Kind kinds[] = {Kind::ShortText,    Kind::LongText,     Kind::EmptyText,
                          Kind::Photo450x300, Kind::Photo100x300, Kind::PhotoUnknown,
                          Kind::Location,     Kind::NoLocation,   Kind::FailedPhoto};
    // One sent cell and one received cell are reused for every case, as a screen reuses its rows.
    // State left over from an earlier case would therefore show up as a height mismatch.
    SentMessageCell sent;
    ReceivedMessageCell received;
    for (const Kind kind : kinds) {
        for (const quint32 status : {quint32(ChatMessageStatusSent), quint32(ChatMessageStatusFailed),
                                     quint32(ChatMessageStatusReceived)}) {
            const auto message = messageOf(kind, status);
            // A failed photo exists only under the failed status, so the other statuses are
            // skipped for it.
            if (kind == Kind::FailedPhoto && status != ChatMessageStatusFailed) continue;
            // Received messages use the received cell, while sent and failed messages share the
            // sent cell.
            MessageCellWithMarkers& cell = status == ChatMessageStatusReceived
                                               ? static_cast<MessageCellWithMarkers&>(received)
                                               : static_cast<MessageCellWithMarkers&>(sent);
            for (int combination = 0; combination < 16; ++combination) {
                // The bits are 1 for the server mark, 2 for the device mark, 4 for the time and 8
                // for the day header. For example, 13 = 1 + 4 + 8 means the server mark, the time
                // and the day header.
                const Flags flags{bool(combination & 1), bool(combination & 2), bool(combination & 4),
                                  bool(combination & 8)};
                // Marks are only ever on the member's rows.
                if (status == ChatMessageStatusReceived && (flags.server || flags.device)) continue;
                // Each case runs twice, with the placeholder and then with the photo. An arriving
                // photo must not change the row's height.
                for (const bool arrived : {false, true}) {
                    configure(cell, *message, flags, arrived);
                    const float height = sizer.heightForMessage(*message, flags.server, flags.device,
                                                                flags.sentDate, flags.groupedDay);
                    // The sizer's float height must equal the bottom of the lowest shown view in
                    // the laid-out cell.
                    EXPECT_DOUBLE_EQ(laidOutHeight(cell, height), height)
                        << describe(kind, status, flags, arrived).toStdString();
                }
            }
        }
    }
}

TEST_F(ChatCellsTest, TheSizersRuleAddsTheMarkerRowAndTheDayHeaderToTheBubble) {
    const auto text = messageOf(Kind::ShortText, ChatMessageStatusSent);
    const float plain = sizer.heightForMessage(*text, false, false, false, false);
    const float line = float(MessageMediaContainerView::measuredTextSize("Hi", 161).height());
    // A plain row is the measured line height plus 22.
    EXPECT_FLOAT_EQ(plain, line + 22);
    // Adding the time adds 19. Adding the server mark with the time still adds only 19, and a
    // failed row with nothing else also adds 19, so the marks, the failure and the time share one
    // row. The day header adds 52, and the time and header together add 71 = 19 + 52.
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*text, false, false, true, false), plain + 19);
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*text, true, false, true, false), plain + 19);
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*messageOf(Kind::ShortText, ChatMessageStatusFailed), false, false,
                                           false, false),
                    plain + 19);
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*text, false, false, false, true), plain + 52);
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*text, false, false, true, true), plain + 71);
    struct Case {
        Kind kind;
        float bubble;
    };
    // The bubble heights are 150 for the wide photo, 300 for the tall one, 225 for one of unknown
    // size and 120 for a location. Each grows by the same 71 with the time and the day header.
    for (const Case& c : {Case{Kind::Photo450x300, 150}, Case{Kind::Photo100x300, 300},
                          // Not fetched yet: a square placeholder as wide as a photo, never a 1-point row.
                          Case{Kind::PhotoUnknown, 225}, Case{Kind::Location, 120}}) {
        const auto message = messageOf(c.kind, ChatMessageStatusSent);
        EXPECT_FLOAT_EQ(sizer.heightForMessage(*message, false, false, false, false), c.bubble)
            << int(c.kind);
        EXPECT_FLOAT_EQ(sizer.heightForMessage(*message, false, false, true, true), c.bubble + 71)
            << int(c.kind);
    }
    // A photo that failed to upload: the default bubble and its failure row.
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*messageOf(Kind::FailedPhoto, ChatMessageStatusFailed), false,
                                           false, false, false),
                    50 + 19);
    // A location without a position is as high as its words.
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*messageOf(Kind::NoLocation, ChatMessageStatusSent), false, false,
                                           false, false),
                    MessageMediaContainerView::measuredTextSize("Location unavailable", 161).height() + 22);
    // A zero or negative size divides nothing.
    auto odd = std::make_shared<ImageMediaHashMessage>("m", "7", "42", Date(), ChatMessageStatusSent, "hash");
    // A zero width is handled like an unknown size and gives the 225 placeholder height.
    odd->setImageSize(QSizeF(0, 300));
    EXPECT_FLOAT_EQ(sizer.heightForMessage(*odd, false, false, false, false), 225);
}

TEST(ChatMessageCellSizerDeathTest, APlainSizerStopsTheProcess) {
    // A default-built sizer stops the process with a message that mentions the media service.
    EXPECT_DEATH({ ChatMessageCellSizer sizer; }, "media service");
}

struct SentCase {
    const char* name;
    quint32 status;
    Flags flags;
    bool failureShown;
    QString delivered;  // empty: the delivery label is hidden
    bool timeShown;
    QString bubbleLabel;
};

// Each SentCase runs as its own named test, through the name function passed to the instantiation.
class SentCellStatesTest : public ChatCellsTest, public testing::WithParamInterface<SentCase> {};

TEST_P(SentCellStatesTest, ShowsTheRowsOfItsStatusAndMarksEvenWhenReusedAfterAFailure) {
    const SentCase& c = GetParam();
    SentMessageCell cell;
    // Whatever the cell showed before: a failed message, then this one.
    configure(cell, *messageOf(Kind::ShortText, ChatMessageStatusFailed), Flags{true, false, true, true},
              false);
    configure(cell, *messageOf(Kind::ShortText, c.status), c.flags, false);
    laidOutHeight(cell, 200);
    EXPECT_EQ(!cell.failureButton()->isHidden(), c.failureShown);
    EXPECT_EQ(!cell.failureTextLabel()->isHidden(), c.failureShown);
    // When the failure is hidden, its width, spacing, height and padding constraints all drop to
    // zero, so the collapsed rows take no room.
    const double button = c.failureShown ? SentMessageCell::FailureButtonWidth : 0;
    EXPECT_EQ(cell.failureButtonWidthConstraint().constant(), button);
    EXPECT_EQ(cell.failureButtonTrailingSpaceConstraint().constant(),
              c.failureShown ? SentMessageCell::FailureButtonTrailingSpace : 0);
    EXPECT_EQ(cell.failureTextLabelHeightConstraint().constant(),
              c.failureShown ? SentMessageCell::FailureTextLabelHeight : 0);
    EXPECT_EQ(cell.failureTextLabelTopPaddingConstraint().constant(),
              c.failureShown ? SentMessageCell::FailureTextLabelTopPadding : 0);
    EXPECT_EQ(cell.deliveredLabel()->isHidden(), c.delivered.isEmpty());
    if (!c.delivered.isEmpty()) {
        EXPECT_EQ(cell.deliveredLabel()->text(), c.delivered);
        EXPECT_EQ(cell.deliveredLabel()->accessibilityLabel(), c.delivered);
    }
    // The time counts as shown only when its label is both visible and laid out with some height.
    EXPECT_EQ(!cell.sentDateLabel()->isHidden() && cell.sentDateLabel()->frame().height() > 0, c.timeShown);
    EXPECT_EQ(cell.failureButton()->accessibilityLabel(), QStringLiteral("Resend options"));
    // The bubble is the list's item: named by what it is and holds, described by the time shown.
    QAccessibleInterface* bubble = QAccessible::queryAccessibleInterface(cell.messageMediaContainer());
    // The row's accessible name is the status phrase followed by ", Hi", and its description is
    // the time when the time is shown.
    EXPECT_EQ(bubble->role(), QAccessible::ListItem);
    EXPECT_EQ(bubble->text(QAccessible::Name), c.bubbleLabel + ", Hi");
    EXPECT_EQ(bubble->text(QAccessible::Description), c.timeShown ? QStringLiteral("12:34") : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SentCellStatesTest,
    testing::Values(SentCase{"Failed", ChatMessageStatusFailed, Flags{true, false, true, false}, true, "",
                             false, "Your message, not sent"},
                    SentCase{"Sent", ChatMessageStatusSent, Flags{true, false, true, false}, false, "Sent",
                             true, "Your message, sent"},
                    // The server's mark is asked first: a row that is both shows "Sent".
                    SentCase{"SentAndDelivered", ChatMessageStatusSent, Flags{true, true, false, false},
                             false, "Sent", false, "Your message, sent"},
                    SentCase{"Delivered", ChatMessageStatusSent, Flags{false, true, true, false}, false,
                             "Delivered", true, "Your message, delivered"},
                    SentCase{"Plain", ChatMessageStatusSent, Flags{false, false, false, true}, false, "",
                             false, "Your message"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatCellsTest, DeliveredAfterSentOnOneCellReplacesTheText) {
    SentMessageCell cell;
    // Applying the device mark after the server mark on the same cell replaces "Sent" with
    // "Delivered". The label keeps its full height and has no spoken value of its own.
    cell.showWithStatus(ChatMessageStatusSent);
    cell.showAsLastServerAcknowledgedMessage();
    EXPECT_EQ(cell.deliveredLabel()->text(), "Sent");
    cell.showAsLastDeviceAcknowledgedMessage();
    EXPECT_EQ(cell.deliveredLabel()->text(), "Delivered");
    EXPECT_EQ(cell.deliveredLabel()->accessibilityValue(), QString());
    EXPECT_EQ(cell.deliveredLabelHeightConstraint().constant(), SentMessageCell::DeliveredLabelHeight);
}

// A photo row draws its photo, cut to the bubble, once when painted: a row already placed that takes
// a photo (a reused row while scrolling) scales nothing more as it does.
TEST_F(ChatCellsTest, APlacedPhotoRowDrawsItsPhotoOnlyWhenPainted) {
    ReceivedMessageCell cell;
    QImage first(450, 300, QImage::Format_RGB32);
    first.fill(Qt::darkRed);
    cell.setImage(ui::Image(first));
    cell.setFrame(QRectF(0, 0, 375, 200));
    cell.layoutIfNeeded();
    ui::ImageView* picture = cell.messageMediaContainer()->imageView();
    ASSERT_TRUE(picture);
    ASSERT_FALSE(picture->bounds().isEmpty());

    QImage second(450, 300, QImage::Format_RGB32);
    second.fill(Qt::darkBlue);
    cell.setImage(ui::Image(second));
    // The second photo leaves no size kept for rendering. It is scaled only when the cell is
    // painted, and the painting shows it at the picture's centre.
    EXPECT_TRUE(picture->keptRenderingSize().isEmpty());
    QImage painted(cell.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    cell.render(&painted);
    // The picture's centre is mapped into the cell's coordinates, because the painted image covers
    // the whole cell.
    const QPoint middle = picture->mapTo(&cell, picture->rect().center());
    EXPECT_EQ(painted.pixelColor(middle), QColor(Qt::darkBlue));
}

// A chat opening on a page of photos shows the placeholder in each row until its photo arrives: the
// rows keep their height, and a photo shows in its own row alone while the others keep waiting.
TEST_F(ChatCellsTest, EachPhotoRowShowsThePlaceholderThenItsOwnPhotoAtTheSameHeight) {
    // Three rows announce the same 2048 by 2048 photo.
    const QSizeF photoSize(2048, 2048);
    std::vector<std::unique_ptr<ReceivedMessageCell>> rows;
    std::vector<double> heights;
    // This paints the whole cell and samples the colour at the centre of its picture.
    const auto pictureColour = [](ReceivedMessageCell& cell) {
        QImage painted(cell.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        cell.render(&painted);
        ui::ImageView* picture = cell.messageMediaContainer()->imageView();
        return painted.pixelColor(picture->mapTo(&cell, picture->rect().center()));
    };
    for (int index = 0; index < 3; ++index) {
        const auto message = std::make_shared<ImageMediaHashMessage>(
            QStringLiteral("p%1").arg(index), "8", "7", Date(0), ChatMessageStatusReceived, "hash", true);
        message->setImageSize(photoSize);
        auto cell = std::make_unique<ReceivedMessageCell>();
        configure(*cell, *message, Flags{}, false);
        const double height = sizer.heightForMessage(*message, false, false, false, false);
        EXPECT_DOUBLE_EQ(laidOutHeight(*cell, height), height);
        heights.push_back(height);
        rows.push_back(std::move(cell));
    }
    const QColor waiting = pictureColour(*rows[0]);
    // Before any photo arrives, every row paints the same placeholder.
    EXPECT_EQ(pictureColour(*rows[1]), waiting);

    // The photo that arrives is one eighth of the announced size on each side. The row must keep
    // the height measured from the announced size.
    QImage photo(photoSize.toSize() / 8, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    rows[1]->setImage(ui::Image(photo));
    EXPECT_EQ(pictureColour(*rows[1]), QColor(Qt::darkGreen));
    EXPECT_EQ(pictureColour(*rows[0]), waiting);
    EXPECT_EQ(pictureColour(*rows[2]), waiting);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        // Each row is laid out again at its current height, and that height still matches what the
        // sizer gave when the row was first shown.
        EXPECT_DOUBLE_EQ(laidOutHeight(*rows[index], rows[index]->frame().height()), heights[index]);
    }
}

TEST_F(ChatCellsTest, TheBubbleHoldsATextOrAPictureNeverBothAndANullImageShowsThePlaceholder) {
    ReceivedMessageCell cell;
    MessageMediaContainerView* bubble = cell.messageMediaContainer();
    cell.setText("Hello");
    ASSERT_TRUE(bubble->textLabel());
    EXPECT_FALSE(bubble->imageView());
    // The spoken message is "Received message, " followed by the text. For a picture it says
    // "image", and for a location it says "location".
    EXPECT_EQ(cell.spokenMessage(), "Received message, Hello");
    EXPECT_FALSE(bubble->backgroundImageView()->isHidden());

    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkRed);
    cell.setImage(ui::Image(photo));
    EXPECT_FALSE(bubble->textLabel());
    ASSERT_TRUE(bubble->imageView());
    EXPECT_EQ(cell.spokenMessage(), "Received message, image");
    // 800 × 600: the picture is three quarters as high as it is wide.
    EXPECT_DOUBLE_EQ(bubble->pictureSize().height(), 0.75 * bubble->pictureSize().width());
    EXPECT_TRUE(bubble->backgroundImageView()->isHidden());

    cell.setImage(ui::Image());
    // A null image shows the "DefaultThumbnail" placeholder and brings the background back.
    EXPECT_TRUE(bubble->image().isNull());
    EXPECT_TRUE(bubble->imageView()->image().drawsLike(ui::Image::named("DefaultThumbnail")));
    EXPECT_FALSE(bubble->backgroundImageView()->isHidden());
    // The placeholder keeps the size the row was measured with.
    EXPECT_DOUBLE_EQ(bubble->pictureSize().height(), 0.75 * bubble->pictureSize().width());

    cell.setText("Back to words");
    // Switching back to text removes the picture view entirely.
    EXPECT_FALSE(bubble->imageView());
    EXPECT_EQ(cell.text(), "Back to words");

    cell.setLocation(Coordinate{59.91, 10.75});
    EXPECT_EQ(cell.spokenMessage(), "Received message, location");
    EXPECT_TRUE(bubble->imageView()->image().drawsLike(ui::Image::named("chat_message_location")));
    // A location without a coordinate becomes the text "Location unavailable", and that text is
    // also what is spoken.
    cell.setLocation(std::nullopt);
    EXPECT_EQ(cell.text(), "Location unavailable");
    EXPECT_EQ(cell.spokenMessage(), "Received message, Location unavailable");
}

// What a screen reader walks through in a row, depth first, the holders left out.
QStringList heardInOrder(QAccessibleInterface* face) {
    // Invisible children are skipped along with everything under them. A Client holder adds no
    // line itself, but its children are still walked. Every other node is heard as "Role Name
    // (Description)", for example "Heading Today".
    QStringList heard;
    for (int index = 0; index < face->childCount(); ++index) {
        QAccessibleInterface* child = face->child(index);
        if (child->state().invisible) continue;
        if (child->role() != QAccessible::Client) {
            const QString description = child->text(QAccessible::Description);
            heard << QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(child->role())) +
                         " " + child->text(QAccessible::Name) +
                         (description.isEmpty() ? QString() : " (" + description + ")");
        }
        heard += heardInOrder(child);
    }
    return heard;
}

// A row's day is heard as a heading before its message, and its time with the message, never as
// the code's "Grouped Date" and "Sent Date" after it; what the bubble says already is not heard again.
TEST_F(ChatCellsTest, TheDayIsAHeadingBeforeTheRowAndTheTimeIsHeardWithItsMessage) {
    ui::Window window;
    // The window is shown so the cells have a visible hierarchy to query for accessibility.
    window.show();
    const struct {
        const char* name;
        bool sentByMe;
        quint32 status;
        Flags flags;
        QStringList heard;
    } cases[] = {
        {"received, first of its day",
         false,
         ChatMessageStatusReceived,
         Flags{false, false, true, true},
         {"Heading Today", "ListItem Received message, Hi (12:34)"}},
        {"received within a minute of the next",
         false,
         ChatMessageStatusReceived,
         Flags{false, false, false, false},
         {"ListItem Received message, Hi"}},
        {"delivered, first of its day",
         true,
         ChatMessageStatusSent,
         Flags{false, true, true, true},
         {"Heading Today", "ListItem Your message, delivered, Hi (12:34)"}},
        {"not sent",
         true,
         ChatMessageStatusFailed,
         Flags{false, false, true, false},
         {"ListItem Your message, not sent, Hi",
          "Button Resend options (Opens menu to resend failed message)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new cell, adds it to the window, and deletes it at the end of the
        // case.
        MessageCellWithMarkers* cell = c.sentByMe
                                           ? static_cast<MessageCellWithMarkers*>(new SentMessageCell())
                                           : new ReceivedMessageCell();
        window.addSubview(cell);
        configure(*cell, *messageOf(Kind::ShortText, c.status), c.flags, false);
        laidOutHeight(*cell, 200);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(cell);
        // The row itself is an unnamed Client, so only its children are heard.
        EXPECT_EQ(row->role(), QAccessible::Client);
        EXPECT_TRUE(row->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(heardInOrder(row), c.heard);
        delete cell;
    }
}

TEST_F(ChatCellsTest, DayAndTimeRowsCollapseToZeroWithoutTheirTexts) {
    ReceivedMessageCell cell;
    cell.setGroupedDateString(QStringLiteral("Today"));
    cell.setSentDateString(QStringLiteral("09:41"));
    // With both texts set, the header height and top are 15, the bubble top is 22 and the time row
    // is 17. Clearing both texts brings all four to zero.
    EXPECT_EQ(cell.groupedDateLabelHeightConstraint().constant(), 15);
    EXPECT_EQ(cell.groupedDateLabelTopConstraint().constant(), 15);
    EXPECT_EQ(cell.mediaContainerTopConstraint().constant(), 22);
    EXPECT_EQ(cell.sentDateLabelHeightConstraint().constant(), 17);
    EXPECT_EQ(cell.groupedDateString(), QStringLiteral("Today"));
    cell.setGroupedDateString(std::nullopt);
    cell.setSentDateString(std::nullopt);
    EXPECT_EQ(cell.groupedDateLabelHeightConstraint().constant(), 0);
    EXPECT_EQ(cell.groupedDateLabelTopConstraint().constant(), 0);
    EXPECT_EQ(cell.mediaContainerTopConstraint().constant(), 0);
    EXPECT_EQ(cell.sentDateLabelHeightConstraint().constant(), 0);
    EXPECT_EQ(cell.groupedDateString(), std::nullopt);
    cell.setText("Hi");
    cell.setFrame(QRectF(0, 0, 375, 80));
    cell.layoutIfNeeded();
    // With the day and time rows collapsed, the bubble sits at the very top of the cell.
    EXPECT_EQ(cell.messageMediaContainer()->frame().top(), 0);
}

TEST_F(ChatCellsTest, APhotoThatArrivesAfterTheCellWasReusedNeverLandsOnIt) {
    SentMessageCell cell;
    auto [late, resolver] = Promise<QImage>::pending();
    cell.setImage(ui::Image());
    cell.showImageWhenLoaded(late);
    // Reusing the cell cancels the photo load it was waiting on.
    cell.prepareForReuse();
    EXPECT_TRUE(late.isCancelled());
    cell.setText("Another row");
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(Qt::red);
    resolver.fulfill(photo);
    // The main queue is drained so that any continuation of the late photo would have run. The
    // cell still shows its new text.
    test::drainMainQueue();
    EXPECT_EQ(cell.text(), "Another row");

    // Configured again without being reused: the same.
    auto [second, secondResolver] = Promise<QImage>::pending();
    cell.showImageWhenLoaded(second);
    cell.setText("Words again");
    // Setting text cancels a pending load as well, even when the cell was not reused.
    EXPECT_TRUE(second.isCancelled());
}

// While the chat is away the title shows "Connecting…": a screen reader hears it come, a
// notification of its words, and go.
TEST_F(ChatCellsTest, TheTitlesConnectingIsHeardAsItComesAndGoes) {
    // This records what a screen reader is told is shown or hidden.
    test::HeardShowings heard;
    ui::Window window(nullptr);
    auto* title = static_cast<ChatTitleView*>(loadNibNamed("ChatTitleView").front());
    window.addSubview(title);
    title->setDisplayName("Robin");
    title->setFrame(QRectF(QPointF(40, 30), title->sizeThatFits(QSizeF())));
    window.show();
    title->layoutIfNeeded();
    // The showings from the first layout are forgotten, so only the disconnection is counted.
    heard.forget();
    title->disconnected();
    test::drainAnimations();
    std::vector<test::HeardShowing> connecting;
    for (const test::HeardShowing& one : heard.heard())
        if (one.role == QAccessible::Notification) connecting.push_back(one);
    ASSERT_EQ(connecting.size(), 1u);
    EXPECT_TRUE(connecting[0].shown);
    EXPECT_EQ(connecting[0].name, QStringLiteral("Connecting…"));
    heard.forget();
    title->successfullyConnected();
    test::drainAnimations();
    const std::vector<test::HeardShowing>& gone = heard.heard();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_FALSE(gone[0].shown);
    // Reconnecting gives exactly one showing: the same notification, by its ID, now hidden.
    EXPECT_EQ(gone[0].id, connecting[0].id);
}

class RecordingTitleDelegate : public ChatTitleViewDelegate {
public:
    // Counts taps on the thumbnail button.
    void chatTitleViewDidTapThumbnailButton(ChatTitleView&) override { ++taps; }
    int taps = 0;
};

TEST_F(ChatCellsTest, TheTitleViewShowsThePeerAndItsOverlayFollowsTheConnection) {
    auto* title = static_cast<ChatTitleView*>(loadNibNamed("ChatTitleView").front());
    // The unique_ptr deletes the title if the test ends early. It is released once the title has
    // joined a window below.
    std::unique_ptr<ChatTitleView> owned(title);
    // Fresh: offline, no overlay, the default photo.
    EXPECT_FALSE(title->isOnline());
    EXPECT_EQ(title->onlineIndicator()->accessibilityLabel(), "Offline");
    EXPECT_TRUE(title->loadingOverlay()->isHidden());
    EXPECT_EQ(title->profileThumbnailButton()->accessibilityIdentifier(), "DefaultProfileThumbnailButton");
    EXPECT_EQ(title->profileThumbnailButton()->accessibilityLabel(), "Profile photo");
    EXPECT_EQ(title->displayNameLabel()->accessibilityIdentifier(), "DisplayNameLabel");

    // The name's spoken label says the state at the time the name was set.
    title->setOnline(true);
    title->setDistance("2 km away");
    title->setDisplayName("Robin");
    EXPECT_EQ(title->displayNameLabel()->accessibilityLabel(), "Online - Robin");
    title->setOnline(false);
    // The name's label was fixed when the name was set, so going offline afterwards changes only
    // the indicator. The distance does not appear in the label.
    EXPECT_EQ(title->displayNameLabel()->accessibilityLabel(), "Online - Robin");
    EXPECT_EQ(title->onlineIndicator()->accessibilityLabel(), "Offline");

    QImage photo(320, 320, QImage::Format_RGB32);
    photo.fill(Qt::darkMagenta);
    title->setProfileThumbnail(ui::Image(photo));
    EXPECT_EQ(title->profileThumbnailButton()->accessibilityIdentifier(), "ProfileThumbnailButton");
    EXPECT_EQ(title->profileThumbnailButton()->accessibilityLabel(), "Profile photo");
    // The 320-point photo is shown as a square with sides of ThumbnailSide.
    EXPECT_EQ(title->profileThumbnail().size(),
              QSizeF(ChatTitleView::ThumbnailSide, ChatTitleView::ThumbnailSide));

    const QSizeF fitting = title->sizeThatFits(QSizeF(1000, 1000));
    // The fitting size is the same whatever size is offered, even an empty one.
    EXPECT_EQ(title->sizeThatFits(QSizeF(10, 10)), fitting);
    EXPECT_EQ(title->sizeThatFits(QSizeF()), fitting);

    title->disconnected();
    test::drainAnimations();
    // After a disconnection, the overlay is fully shown. After reconnecting it is hidden at alpha
    // 0, and a second reconnection leaves it hidden.
    EXPECT_FALSE(title->loadingOverlay()->isHidden());
    EXPECT_EQ(title->loadingOverlay()->alpha(), 1);
    title->successfullyConnected();
    test::drainAnimations();
    EXPECT_TRUE(title->loadingOverlay()->isHidden());
    EXPECT_EQ(title->loadingOverlay()->alpha(), 0);
    title->successfullyConnected();
    test::drainAnimations();
    EXPECT_TRUE(title->loadingOverlay()->isHidden());

    auto delegate = std::make_shared<RecordingTitleDelegate>();
    title->setDelegate(delegate);
    ui::Window window(nullptr);
    window.addSubview(title);
    owned.release();
    title->setFrame(QRectF(QPointF(40, 30), fitting));
    window.show();
    title->layoutIfNeeded();
    // A tap on the thumbnail reaches the delegate exactly once.
    test::tap(title->profileThumbnailButton());
    EXPECT_EQ(delegate->taps, 1);
}

TEST_F(ChatCellsTest, TheLoadingHeaderKeepsItsNaturalSize) {
    const QSizeF natural = LoadingMessagesCell::naturalSize();
    EXPECT_EQ(LoadingMessagesCell::naturalSize(), natural);
    LoadingMessagesCell header;
    // The natural height is the indicator's height plus 10, and asking for it twice gives the same
    // size.
    EXPECT_EQ(natural.height(), header.activityIndicator()->sizeThatFits(QSizeF(100, 100)).height() + 10);
    EXPECT_TRUE(header.activityIndicator()->isAnimating());
}

TEST_F(ChatCellsTest, TheLayoutsSpaceRowsRaiseInsertsAndKeepAMinimumContentHeight) {
    auto conversation = std::make_shared<ConversationCollectionLayout>();
    // The chat's layout spaces its rows 8 apart.
    EXPECT_EQ(conversation->minimumLineSpacing(), 8);

    auto layout = std::make_shared<MinimumContentHeightCollectionViewLayout>();
    ui::CollectionView view(layout);
    struct Rows : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
        int count = 3;
        int numberOfItemsInSection(ui::CollectionView&, int) override { return count; }
        ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view,
                                                       const ui::IndexPath& path) override {
            return view.dequeueReusableCell("row", path);
        }
        std::optional<QSizeF> sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override {
            // Every row is 300 by 90, so the content heights below follow from the row count and
            // the spacing alone.
            return QSizeF(300, 90);
        }
    };
    auto rows = std::make_shared<Rows>();
    view.registerCell("row", [] { return new ui::CollectionViewCell(); });
    layout->setMinimumLineSpacing(15);
    view.setFrame(QRectF(0, 0, 300, 600));
    view.setDataSource(rows);
    view.setDelegate(rows);
    layout->setMinimumContentHeight(500);
    view.layoutIfNeeded();
    EXPECT_EQ(view.contentSize().height(), 500);  // 3 × 90 + 2 × 15 = 300 under the minimum
    rows->count = 8;                              // 8 × 90 + 7 × 15 = 825
    view.reloadData();
    view.layoutIfNeeded();
    EXPECT_EQ(view.contentSize().height(), 825);

    // The chat's layout: an appearing row starts half its height lower, faded out.
    view.setCollectionViewLayout(conversation);
    view.layoutIfNeeded();
    const auto end = conversation->layoutAttributesForItem({0, 1});
    const auto start = conversation->initialLayoutAttributesForAppearingItem({0, 1});
    ASSERT_TRUE(end && start);
    // The second row starts at 98, which is the first row's 90 plus 8 of spacing. It appears 45
    // lower (half its height) with alpha 0.
    EXPECT_EQ(end->frame.top(), 90 + 8);
    EXPECT_EQ(start->frame, end->frame.translated(0, 45));
    EXPECT_EQ(start->alpha, 0);
}

}  // namespace
}  // namespace tovrin
