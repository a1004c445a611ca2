/*
 * Tests the photos pane: its column arithmetic, selection and the send button, the add-photo sheet
 * and the sources it offers, uploads of picked pictures (new, already known, failed then retried),
 * the not-found placeholder, and cell reuse. Most tests use the MyImagesTest fixture, which points
 * the bundle's pictures-folder setting at a temporary directory, serves five photos through the
 * test world and opens the pane with a recording delegate. Tests drive the pane with taps, settle
 * the world, then read back cell frames, button state, recorded requests and delegate calls. The
 * fixture's destructor resets the picker-availability and folder overrides, so one test's
 * overrides do not reach the next.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Chat/Screens/AddImageCollectionViewCell.h"
#include "Chat/Screens/ChatPaneTestWorld.h"
#include "Chat/Screens/MyImagesCollectionViewCell.h"
#include "Chat/Screens/MyImagesSelectedForegroundView.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/UserImageHashManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controls/ImageView.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;

// Key under which upload responses are scripted and recorded upload requests are read back.
const QString UploadRequest = QStringLiteral("POST /v3/me/pics");

// Keeps every hash list the pane hands over, one entry per call and in call order, so tests can
// check both how many sends happened and what each carried.
class RecordingMyImagesDelegate : public MyImagesViewControllerDelegate {
public:
    void myImagesViewControllerDidSelectImageHashes(MyImagesViewController&,
                                                    const QStringList& hashes) override {
        sent.push_back(hashes);
    }
    std::vector<QStringList> sent;
};

// The member's photos pane from the container, at the bottom of a screen in the window; the media
// host serves the photos "a" to "e", the upload host answers as each test says, and the machine's
// pictures are a folder of the test's own.
class MyImagesTest : public testing::Test {
protected:
    MyImagesTest() {
        // The pickable pictures are the ones savePicture writes into this temporary directory.
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", pictures.path()}});
        // Each photo gets its own green channel, from 110 for "a" up to 190 for "e" (110 + 20 ×
        // 4), so the photos differ in screenshots.
        for (const QString& hash : hashes)
            w.servePhoto(hash, QSize(120, 120), QColor(60, 110 + 20 * int(hash[0].unicode() - 'a'), 160));
    }
    ~MyImagesTest() override {
        // An empty availability is the state the tests start from: the sheet then offers only the
        // library and Cancel.
        ui::ImagePickerController::setAvailabilityForTesting({});
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", QString()}});
    }

    // Takes a fresh pane from the world each call and replaces `pane`, so the other helpers act on
    // the latest one; the delegate is attached before the hashes are set and the pane is shown,
    // and a missing width leaves the world's default.
    std::shared_ptr<MyImagesViewController> open(const QStringList& shown,
                                                 std::optional<double> width = std::nullopt) {
        pane = w.pane<MyImagesViewController>();
        pane->setDelegate(delegate);
        pane->setImageHashes(shown);
        w.show(pane, test::ChatPaneTestWorld::PaneHeight, width);
        return pane;
    }
    ui::CollectionView* grid() const { return pane->imagesCollectionView(); }
    // Returns null for items that are not laid out, such as rows scrolled out of sight, so callers
    // check before using it.
    ui::CollectionViewCell* cell(int item) const {
        return grid()->cellForItemAtIndexPath(ui::IndexPath{0, item});
    }
    // Scrolls only when the cell is missing. The ASSERT_TRUE returns from this helper alone, not
    // from the test, so a missing cell fails the test without stopping it.
    void tapItem(int item) {
        if (!cell(item)) {
            grid()->scrollToItem(ui::IndexPath{0, item},
                                 ui::CollectionView::ScrollPosition::CenteredVertically, false);
            w.settle();
        }
        ASSERT_TRUE(cell(item));
        test::tap(cell(item));
        w.settle();
    }
    // The add-photo cell is item 0, so the grid is scrolled back to the top before tapping it. The
    // cast yields null when nothing, or something other than an alert, is presented.
    std::shared_ptr<ui::AlertController> openSheet() {
        grid()->scrollToItem(ui::IndexPath{0, 0}, ui::CollectionView::ScrollPosition::Top, false);
        w.settle();
        test::tap(cell(0));
        w.settle();
        return std::dynamic_pointer_cast<ui::AlertController>(w.navigation->presentedViewController());
    }
    // Titles in the order the sheet holds its actions, which the tests compare exactly.
    static QStringList titles(const ui::AlertController& sheet) {
        QStringList result;
        for (const auto& action : sheet.actions()) result << action->title();
        return result;
    }
    // Picks the picture through the sheet's library and the picker; the picker closes.
    void pickPicture(const QString& name) {
        auto sheet = openSheet();
        ASSERT_TRUE(sheet);
        test::tap(test::findView(sheet->view(), "Photo Library"));
        w.settle();
        const auto picker =
            std::dynamic_pointer_cast<ui::ImagePickerController>(w.navigation->presentedViewController());
        ASSERT_TRUE(picker);
        test::tap(test::findViewByLabel(picker->view(), name));
        // The picker is gone once nothing is presented; this wait fails rather than hangs if it
        // never closes.
        ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
    }
    // Writes a solid-colour PNG named after `name` into the pictures folder, where the picker
    // lists it under that name.
    void savePicture(const QString& name, const QSize& size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(200, 90, 60));
        ASSERT_TRUE(picture.save(pictures.filePath(name + ".png"), "PNG"));
    }
    // Every recorded request to the upload endpoint, oldest first.
    QList<test::RecordedRequest> uploads() const { return w.world.requestsTo(UploadRequest); }
    // The button stands on the pane's bottom edge when in sight; under it, and hidden, when not.
    bool sendButtonInSight() const {
        ui::Button* button = pane->sendImagesButton();
        const bool onEdge = std::abs(button->frame().bottom() - pane->view()->bounds().bottom()) < 0.5;
        const bool under = std::abs(button->frame().top() - pane->view()->bounds().bottom()) < 0.5;
        EXPECT_NE(onEdge, under);
        EXPECT_EQ(button->isHidden(), under);
        return onEdge;
    }

    // Item 0 of the grid is the add-photo cell, so these hashes sit at items 1 to 5 in this order.
    const QStringList hashes{"a", "b", "c", "d", "e"};
    QTemporaryDir pictures;
    test::ChatPaneTestWorld w;
    std::shared_ptr<RecordingMyImagesDelegate> delegate = std::make_shared<RecordingMyImagesDelegate>();
    std::shared_ptr<MyImagesViewController> pane;
};

// The cases agree with columns of max(1, width / 80 rounded down) and sides of (width − gaps) /
// columns with one-point gaps: 320 gives 4 columns of (320 − 3) / 4 = 79.25, 375 gives 4 of 93,
// 414 gives 5 of 82, and 60 and 0 still give one column.
TEST(MyImagesGridTest, ColumnsOfAtLeast80PointsFillTheWidthOneApart) {
    struct Case {
        double width;
        int columns;
        double side;
    };
    for (const Case& c :
         {Case{320, 4, 79.25}, Case{375, 4, 93}, Case{414, 5, 82}, Case{60, 1, 60}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(MyImagesViewController::numberOfColumnsForWidth(c.width), c.columns);
        EXPECT_DOUBLE_EQ(MyImagesViewController::itemSideForWidth(c.width), c.side);
    }
}

TEST_F(MyImagesTest, TheGridLaysOutItsColumnsAtEachWidthWithTheHeaderOutOfSight) {
    struct Case {
        double width;
        int columns;
        double side;
    };
    for (const Case& c : {Case{320, 4, 79.25}, Case{414, 5, 82}, Case{60, 1, 60}}) {
        SCOPED_TRACE(c.width);
        // Each pass opens a new pane at the case's width, so the cases do not share state.
        open(hashes, c.width);
        ASSERT_TRUE(cell(0) && cell(1));
        EXPECT_DOUBLE_EQ(cell(1)->frame().width(), c.side);
        EXPECT_DOUBLE_EQ(cell(1)->frame().height(), c.side);
        int inFirstRow = 0;
        // Runs over items 0 to 5, the add-photo cell and the five photos, counting those whose top
        // matches item 0; with six items, even five columns leave one item in the second row.
        for (int item = 0; item <= hashes.size(); ++item) {
            if (cell(item) && cell(item)->frame().top() == cell(0)->frame().top()) ++inFirstRow;
        }
        EXPECT_EQ(inFirstRow, c.columns);
        // The add-photo cell in the top left corner, the header above it out of sight.
        EXPECT_DOUBLE_EQ(cell(0)->frame().top(), grid()->contentOffset().y());
        EXPECT_DOUBLE_EQ(cell(0)->frame().left(), 0);
    }
    // With no photos only the add-photo cell, the header still out of sight.
    open({});
    EXPECT_EQ(grid()->numberOfItemsInSection(0), 1);
    ASSERT_TRUE(cell(0));
    // The offset is positive even with a single item, so the grid content extends above the first
    // cell and is scrolled past it.
    EXPECT_GT(grid()->contentOffset().y(), 0);
    EXPECT_DOUBLE_EQ(cell(0)->frame().top(), grid()->contentOffset().y());
    EXPECT_EQ(cell(0)->accessibilityIdentifier(), "Add Image Cell");
    EXPECT_EQ(cell(0)->accessibilityLabel(), "Add Image");
}

TEST_F(MyImagesTest, TheSendButtonCountsTheSelectionAndSendsItInGridOrder) {
    open(hashes);
    EXPECT_FALSE(sendButtonInSight());
    // Photo cells load asynchronously, so the test waits until item 1's image has arrived before
    // checking it.
    ASSERT_TRUE(test::runUntil([&] {
        auto* photo = qobject_cast<MyImagesCollectionViewCell*>(cell(1));
        return photo && photo->imagePromise().isFulfilled();
    }));
    EXPECT_EQ(cell(1)->accessibilityIdentifier(), "My Image Cell");
    // Each photo is told apart by its place in the grid.
    EXPECT_EQ(cell(1)->accessibilityLabel(), "Photo 1");
    EXPECT_EQ(cell(3)->accessibilityLabel(), "Photo 3");

    // Item 3 holds "c"; it is selected before "a" so the later check shows the send order follows
    // the grid, not the taps.
    tapItem(3);
    EXPECT_TRUE(sendButtonInSight());
    EXPECT_EQ(pane->sendImagesButton()->currentTitle(), "Send photo");
    EXPECT_EQ(pane->sendImagesButton()->accessibilityLabel(), "Send single photo");
    EXPECT_EQ(pane->sendImagesButton()->accessibilityIdentifier(), "send images button");
    EXPECT_FALSE(
        qobject_cast<MyImagesCollectionViewCell*>(cell(3))->myImagesSelectedForegroundView()->isHidden());
    // Kept to show that going from one selected photo to two retitles the button without moving
    // it.
    const QRectF shown = pane->sendImagesButton()->frame();
    tapItem(1);
    EXPECT_EQ(pane->sendImagesButton()->currentTitle(), "Send 2 photos");
    EXPECT_EQ(pane->sendImagesButton()->accessibilityLabel(), "Send multiple photos");
    EXPECT_EQ(pane->sendImagesButton()->frame(), shown);
    test::saveScreenshot(&w.window, QStringLiteral("MyImages-two-selected-375"));
    // Scrolled to the end, the last row stands above the button.
    test::scrollTo(grid(), grid()->maximumContentOffset());
    w.settle();
    EXPECT_LE(cell(5)->frame().bottom() - grid()->contentOffset().y(),
              pane->sendImagesButton()->frame().top() + 0.5);
    test::scrollTo(grid(), grid()->minimumContentOffset());
    w.settle();

    test::tap(pane->sendImagesButton());
    w.settle();
    ASSERT_EQ(delegate->sent.size(), 1u);
    // "a" (item 1) comes before "c" (item 3) although "c" was tapped first.
    EXPECT_EQ(delegate->sent[0], (QStringList{"a", "c"}));

    // The add-photo cell is never selected; deselecting down to none slides the button away.
    EXPECT_FALSE(grid()->collectionDelegate()->shouldSelectItem(*grid(), ui::IndexPath{0, 0}));
    // Sending keeps the selection: deselecting "a" leaves "c" alone and the singular title, and
    // deselecting "c" then leaves none.
    tapItem(1);
    EXPECT_TRUE(sendButtonInSight());
    EXPECT_EQ(pane->sendImagesButton()->currentTitle(), "Send photo");
    tapItem(3);
    EXPECT_FALSE(sendButtonInSight());
    EXPECT_TRUE(
        qobject_cast<MyImagesCollectionViewCell*>(cell(3))->myImagesSelectedForegroundView()->isHidden());
}

TEST_F(MyImagesTest, TheSheetOffersTheSourcesTheMachineHas) {
    open(hashes);
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    // With the default availability the folder still exists, so the library is offered beside
    // Cancel and there is no camera entry.
    EXPECT_EQ(titles(*sheet), (QStringList{"Photo Library", "Cancel"}));
    test::tap(test::findView(sheet->view(), "Cancel"));
    ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));

    // With all three flags set the sheet puts Take Photo first, and the picker opens on the front
    // camera.
    ui::ImagePickerController::setAvailabilityForTesting({true, true, true});
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet), (QStringList{"Take Photo", "Photo Library", "Cancel"}));
    test::tap(test::findView(sheet->view(), "Take Photo"));
    w.settle();
    auto picker =
        std::dynamic_pointer_cast<ui::ImagePickerController>(w.navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerController::SourceType::Camera);
    EXPECT_EQ(picker->cameraDevice(), ui::ImagePickerController::CameraDevice::Front);
    // Cancelling the picker uploads nothing.
    picker->cancel();
    ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
    EXPECT_TRUE(uploads().isEmpty());

    // A camera without a front one: the rear camera. No source at all: Cancel alone.
    ui::ImagePickerController::setAvailabilityForTesting({true, false, true});
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    test::tap(test::findView(sheet->view(), "Take Photo"));
    w.settle();
    picker = std::dynamic_pointer_cast<ui::ImagePickerController>(w.navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->cameraDevice(), ui::ImagePickerController::CameraDevice::Rear);
    picker->cancel();
    ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
    ui::ImagePickerController::setAvailabilityForTesting({});
    // With availability reset and the folder pointing at a path never created, the library entry
    // goes too, leaving Cancel alone.
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", pictures.filePath("missing")}});
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet), (QStringList{"Cancel"}));
}

// The new photo comes first and is selected; what was selected before stays selected, by photo.
TEST_F(MyImagesTest, AnUploadedPhotoIsSelectedFirstWithTheEarlierSelectionKept) {
    // The upload answers with the new hash, which the world also serves so the new cell can load
    // its image.
    w.world.route(UploadRequest, ScriptedResponse::json(200, R"({"mediaHash":"new"})"));
    w.servePhoto("new", QSize(120, 120), QColor(200, 90, 60));
    // Wider than 2048 points, so the upload must be scaled down.
    savePicture("wide", QSize(3000, 1500));
    const auto manager = w.world.injector.get<UserImageHashManager>();
    // Seeds the manager, and the pane is opened with the manager's list, so both lists can be
    // compared after the upload.
    manager->addImageHashes(hashes);
    open(manager->imageHashes());
    // Item 2 is "b", selected before the upload to show the earlier selection survives it.
    tapItem(2);
    pickPicture("wide");
    ASSERT_TRUE(test::runUntil([&] { return pane->imageHashes().size() == 6; }));
    w.settle();
    EXPECT_EQ(manager->imageHashes(), (QStringList{"new", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(pane->imageHashes(), manager->imageHashes());
    EXPECT_EQ(pane->selectedImageHashes(), (QStringList{"new", "b"}));
    const auto selected = grid()->indexPathsForSelectedItems();
    // The new photo takes item 1 and pushes "b" from item 2 to item 3, so the selection follows
    // the photo rather than its index.
    EXPECT_EQ(std::set<ui::IndexPath>(selected.begin(), selected.end()),
              (std::set<ui::IndexPath>{{0, 1}, {0, 3}}));
    EXPECT_EQ(pane->sendImagesButton()->currentTitle(), "Send 2 photos");
    // The new photo in the first row: the header stays out of sight.
    EXPECT_DOUBLE_EQ(grid()->contentOffset().y(), grid()->cellForItemAtIndexPath({0, 1})->frame().top());
    // Scaled to fit 2048 × 2048 and registered as a chat photo.
    ASSERT_EQ(uploads().size(), 1);
    // 3000 × 1500 scaled by 2048 / 3000 is 2048 × 1024, keeping the aspect ratio; the body decodes
    // as a JPEG.
    EXPECT_EQ(QImage::fromData(uploads()[0].body, "JPG").size(), QSize(2048, 1024));
    // The registration path carries the hash the upload returned.
    ASSERT_TRUE(
        test::runUntil([&] { return !w.world.requestsTo("POST /v3/me/prefs/chat-pix/new").isEmpty(); }));
    test::tap(pane->sendImagesButton());
    w.settle();
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0], (QStringList{"new", "b"}));
}

TEST_F(MyImagesTest, AnUploadOfAKnownPhotoSelectsItInPlace) {
    // The server answers with "c", a hash already in the list.
    w.world.route(UploadRequest, ScriptedResponse::json(200, R"({"mediaHash":"c"})"));
    savePicture("again", QSize(300, 300));
    const auto manager = w.world.injector.get<UserImageHashManager>();
    manager->addImageHashes(hashes);
    open(manager->imageHashes());
    pickPicture("again");
    ASSERT_TRUE(test::runUntil([&] { return !pane->selectedImageHashes().isEmpty(); }));
    // The list is unchanged, with no duplicate added, and "c" is selected where it already stood,
    // at item 3.
    EXPECT_EQ(manager->imageHashes(), hashes);
    EXPECT_EQ(pane->selectedImageHashes(), (QStringList{"c"}));
    EXPECT_EQ(grid()->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 3}}));
    EXPECT_TRUE(sendButtonInSight());
}

// The banner's retry sends the same scaled photo again; nothing changes before it succeeds.
TEST_F(MyImagesTest, AFailedUploadOffersARetryOfTheSamePhoto) {
    // Responses are scripted in order: the first upload fails with 500, the second succeeds.
    w.world.route(UploadRequest,
                  std::vector<ScriptedResponse>{ScriptedResponse::json(500, "{}"),
                                                ScriptedResponse::json(200, R"({"mediaHash":"new"})")});
    savePicture("tall", QSize(1000, 2600));
    open(hashes);
    pickPicture("tall");
    // The failure shows a retry-style status message and leaves the photos and the selection as
    // they were.
    ASSERT_TRUE(test::runUntil([&] { return !w.statusMessages->messages.empty(); }));
    EXPECT_EQ(w.statusMessages->texts.back(), "Unable to upload image");
    EXPECT_EQ(w.statusMessages->styles.back(), StatusMessageStyleRetry);
    EXPECT_EQ(pane->imageHashes(), hashes);
    EXPECT_TRUE(pane->selectedImageHashes().isEmpty());
    ASSERT_TRUE(w.statusMessages->actions.back());
    // Calls the banner's retry action directly, as a tap on it would.
    w.statusMessages->actions.back()();
    ASSERT_TRUE(test::runUntil([&] { return pane->selectedImageHashes() == QStringList{"new"}; }));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 2);
    // Both requests carry the same non-empty body, so the retry resends the photo as it was first
    // scaled and does not rebuild it.
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_FALSE(sent[0].body.isEmpty());
}

TEST_F(MyImagesTest, APhotoThatCannotLoadShowsTheNotFoundPicture) {
    // "missing" is never served, so item 1 fails to load while item 2, "a", loads normally.
    open({"missing", "a"});
    auto* broken = qobject_cast<MyImagesCollectionViewCell*>(cell(1));
    ASSERT_TRUE(broken);
    ASSERT_TRUE(test::runUntil([&] { return broken->imagePromise().isRejected(); }));
    w.settle();
    EXPECT_EQ(broken->imageView()->image(), ui::Image::named("my-photos-not-found"));
    EXPECT_EQ(broken->backgroundColor(), QColor::fromRgbF(0.15, 0.15, 0.152, 1));
    auto* loaded = qobject_cast<MyImagesCollectionViewCell*>(cell(2));
    ASSERT_TRUE(test::runUntil([&] { return loaded->imagePromise().isFulfilled(); }));
    w.settle();
    EXPECT_NE(loaded->imageView()->image(), ui::Image::named("my-photos-not-found"));
    // A loaded cell shows neither the not-found picture nor the placeholder thumbnail used while
    // waiting.
    EXPECT_NE(loaded->imageView()->image(), ui::Image::named("DefaultThumbnail"));
}

// A reused cell drops the photo of its earlier use, however late it comes.
TEST(MyImagesCellTest, AReusedCellKeepsThePhotoOfItsCurrentHash) {
    MyImagesCollectionViewCell cell;
    auto [earlier, earlierResolver] = Promise<QImage>::pending();
    auto [current, currentResolver] = Promise<QImage>::pending();
    // While its promise is pending, the cell shows the default thumbnail.
    cell.setImagePromise(earlier);
    EXPECT_EQ(cell.imageView()->image(), ui::Image::named("DefaultThumbnail"));
    cell.setImagePromise(current);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The current promise is fulfilled first and the replaced one later; the later blue image must
    // not overwrite red, and the replaced promise ends up cancelled.
    currentResolver.fulfill(red);
    earlierResolver.fulfill(blue);
    test::drainMainQueue();
    EXPECT_EQ(cell.imageView()->image().image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(earlier.isCancelled());

    // Selected or highlighted, the golden overlay shows.
    EXPECT_TRUE(cell.myImagesSelectedForegroundView()->isHidden());
    // Highlight alone shows the overlay, as does selection alone.
    cell.setHighlighted(true);
    EXPECT_FALSE(cell.myImagesSelectedForegroundView()->isHidden());
    cell.setHighlighted(false);
    cell.setSelected(true);
    EXPECT_FALSE(cell.myImagesSelectedForegroundView()->isHidden());
}

// The photos pane with two selected, at the narrowest phone's width too.
TEST(MyImagesScreenshotTest, TwoSelectedAtTheNarrowestWidth) {
    test::NarrowestPhone narrow;
    test::ChatPaneTestWorld w;
    const QStringList hashes{"a", "b", "c", "d", "e", "f"};
    // Six hues, 30 degrees apart, one per photo.
    for (int index = 0; index < hashes.size(); ++index)
        w.servePhoto(hashes[index], QSize(120, 120), QColor::fromHsv(30 * index, 120, 200));
    auto pane = w.pane<MyImagesViewController>();
    pane->setImageHashes(hashes);
    w.show(pane);
    // Items 2 and 5 hold "b" and "e".
    for (int item : {2, 5}) {
        test::tap(pane->imagesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, item}));
        w.settle();
    }
    // The screenshot waits until items 1 to 4 have their images.
    ASSERT_TRUE(test::runUntil([&] {
        for (int item = 1; item <= 4; ++item) {
            auto* cell = qobject_cast<MyImagesCollectionViewCell*>(
                pane->imagesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, item}));
            if (!cell || !cell->imagePromise().isFulfilled()) return false;
        }
        return true;
    }));
    w.settle();
    EXPECT_EQ(pane->selectedImageHashes(), (QStringList{"b", "e"}));
    test::saveScreenshot(&w.window, QStringLiteral("MyImages-two-selected-320"));
}

}  // namespace
}  // namespace tovrin
