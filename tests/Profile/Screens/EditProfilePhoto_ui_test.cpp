/*
 * Drives the profile editor's photo flow through its UI against a scripted loopback service. The
 * fixture routes the profile fetch, the profile save and the photo upload, and tests route the
 * same requests again with held answers when they need to control the order in which responses
 * arrive. The tests cover which photo is shown, which sources the action sheet offers, the picker
 * → cropper → thumbnail stack, the shape of the upload request, moderation messages and the retry,
 * and how an upload interacts with a save that is in flight. MyProfileImageManager's pending
 * moderation record, the recorded status messages and the posted analytics events are shared state
 * that the tests reset or inspect between steps. runUntil polls until a condition holds.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/Router.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/ProfileScreensTestWorld.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/views/Image.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;

// One method-plus-path key serves both to route the upload and to read back the recorded upload
// requests.
const QString UploadRequest = QStringLiteral("POST /v3/me/pics");

// The editor of member "7", whose profile carries the photo "old-hash", over the loopback service,
// which is also the upload host; the machine's pictures in a folder of the test's own.
class EditProfilePhotoTest : public testing::Test {
protected:
    // The pictures folder is pointed at the test's temporary directory, so the picker lists only
    // the files that a test writes there.
    EditProfilePhotoTest() {
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", pictures.path()}});
        page.world.route(
            "GET /v3/profiles/7",
            ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7","displayName":"Member 7"}]})"));
        page.world.route("PUT /v3/me/profile", ScriptedResponse::json(200, "{}"));
        page.world.route(UploadRequest, ScriptedResponse::json(200, R"({"mediaHash":"new-hash"})"));
        manager = page.world.injector.get<MyProfileImageManager>();
    }
    // Camera availability and the pictures folder are reset, so later tests start with the default
    // sources and folder.
    ~EditProfilePhotoTest() override {
        ui::ImagePickerController::setAvailabilityForTesting({});
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", QString()}});
    }

    // Pushes the editor for member 7 with the given media hash and waits until the editor has
    // loaded its full profile from the routed fetch. Returns null if the top screen is not an
    // editor, so callers assert on the result.
    std::shared_ptr<EditProfileViewController> open(
        std::optional<QString> mediaHash = QStringLiteral("old-hash")) {
        page.router->showEditProfileScreenForUser(std::make_shared<NearbyUser>(
            "7", "Member 7", mediaHash, 31, std::nullopt, std::nullopt, false, true));
        page.settle();
        auto editor =
            std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController());
        if (editor) {
            EXPECT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
        }
        return editor;
    }
    // Tapping the profile photo presents the source sheet; null is returned if something else is
    // presented.
    std::shared_ptr<ui::AlertController> openSheet(EditProfileViewController& editor) {
        test::tap(editor.editProfileView()->profileImageView());
        page.settle();
        auto sheet =
            std::dynamic_pointer_cast<ui::AlertController>(page.navigation->presentedViewController());
        return sheet;
    }
    // Collects the action titles in the order the sheet shows them.
    QStringList titles(const ui::AlertController& sheet) {
        QStringList result;
        for (const auto& action : sheet.actions()) result << action->title();
        return result;
    }
    QList<test::RecordedRequest> uploads() const { return page.world.requestsTo(UploadRequest); }
    // True while the photo view shows the pending-approval mark.
    bool pendingMark(EditProfileViewController& editor) {
        return editor.editProfileView()->profileImageView()->isPendingApproval();
    }

    QTemporaryDir pictures;
    test::ProfileScreensTestWorld page;
    std::shared_ptr<test::RecordingStatusMessages>& messages = page.messages;
    std::shared_ptr<MyProfileImageManager> manager;
    test::PostedEvents events;
};

// The editor shows the photo the own profile shows: the record's, until an approval named another.
TEST_F(EditProfilePhotoTest, ThePhotoIsTheOneTheProfileShows) {
    const auto filled = [](QColor colour) {
        QImage image(240, 320, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QImage shown = filled(QColor(200, 30, 30));
    const QImage approved = filled(QColor(30, 30, 200));
    // Each hash is served its own solid colour, so the centre pixel shows which photo the editor
    // loaded.
    page.servePhoto(QStringLiteral("old-hash"), shown);
    page.servePhoto(QStringLiteral("approved-hash"), approved);
    const struct {
        const char* name;
        std::optional<QString> current;
        QImage expected;
    } cases[] = {{"the record's photo", std::nullopt, shown},
                 {"the one approved meanwhile", QStringLiteral("approved-hash"), approved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no current hash the editor falls back to the record's "old-hash"; with
        // "approved-hash" set, it shows that one instead.
        manager->setCurrentImageHash(c.current);
        const auto editor = open();
        ASSERT_TRUE(editor);
        ui::ImageView* photo = editor->editProfileView()->profileImageView();
        // The photo loads asynchronously, so the test waits until an image is present.
        ASSERT_TRUE(test::runUntil([&] { return !photo->image().isNull(); }));
        const QImage image = photo->image().image();
        // The JPEG's colours, near enough.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        const QColor wanted = c.expected.pixelColor(c.expected.width() / 2, c.expected.height() / 2);
        // JPEG compression shifts solid colours slightly, so each channel is allowed up to 24
        // levels of difference.
        EXPECT_NEAR(middle.red(), wanted.red(), 24);
        EXPECT_NEAR(middle.green(), wanted.green(), 24);
        EXPECT_NEAR(middle.blue(), wanted.blue(), 24);
        test::saveScreenshot(page.window.get(), "EditProfile-photo");
        // Popping the editor makes the next case open a fresh one that reads the manager's new
        // hash.
        page.navigation->popViewControllerAnimated(false);
        page.settle();
    }
}

TEST_F(EditProfilePhotoTest, TheSheetOffersTheSourcesTheMachineHas) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    auto sheet = openSheet(*editor);
    ASSERT_TRUE(sheet);
    // With the default availability set in the destructor, only the library and Cancel are
    // offered.
    EXPECT_EQ(titles(*sheet), (QStringList{"Photo Library", "Cancel"}));
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    test::tap(test::findView(sheet->view(), "Cancel"));
    // The sheet must be dismissed and the gesture arena empty before the photo is tapped again for
    // the second sheet.
    ASSERT_TRUE(test::runUntil([&] { return !page.navigation->presentedViewController(); }));
    ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));

    // With every availability flag on, Take Photo comes first, and it opens the camera on the
    // front device.
    ui::ImagePickerController::setAvailabilityForTesting({true, true, true});
    sheet = openSheet(*editor);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet), (QStringList{"Take Photo", "Photo Library", "Cancel"}));
    test::tap(test::findView(sheet->view(), "Take Photo"));
    page.settle();
    const auto picker =
        std::dynamic_pointer_cast<ui::ImagePickerController>(page.navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerController::SourceType::Camera);
    EXPECT_EQ(picker->cameraDevice(), ui::ImagePickerController::CameraDevice::Front);
}

TEST_F(EditProfilePhotoTest, APickedPhotoGoesThroughCropAndThumbnailInOneStackAndUploadsAtOnce) {
    // The 3000 × 2000 JPEG is written into the pictures folder, where the picker lists it under
    // the label "wide".
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    ASSERT_TRUE(photo.save(pictures.filePath("wide.jpg"), "JPEG"));
    const auto editor = open();
    ASSERT_TRUE(editor);
    auto sheet = openSheet(*editor);
    ASSERT_TRUE(sheet);
    test::tap(test::findView(sheet->view(), "Photo Library"));
    page.settle();
    const auto picker =
        std::dynamic_pointer_cast<ui::ImagePickerController>(page.navigation->presentedViewController());
    ASSERT_TRUE(picker);
    test::saveScreenshot(page.window.get(), "EditProfile-image-picker");
    test::tap(test::findViewByLabel(picker->view(), "wide"));
    page.settle();
    // The cropper is pushed inside the picker's own navigation stack, not presented on its own.
    const auto cropper = std::dynamic_pointer_cast<ImageCropperViewController>(picker->topViewController());
    ASSERT_TRUE(cropper);
    EXPECT_EQ(cropper->image().size(), QSize(3000, 2000));
    // At first the frame covers the whole photo.
    EXPECT_EQ(cropper->imageCropperView()->frame(), QRectF(QPointF(), cropper->imageView()->frame().size()));
    test::saveScreenshot(page.window.get(), "EditProfile-cropper");
    test::tap(test::findView(page.window.get(), "CropDoneButton"));
    page.settle();
    const auto thumbnails =
        std::dynamic_pointer_cast<ThumbnailPickerViewController>(picker->topViewController());
    ASSERT_TRUE(thumbnails);
    // The picker's list, the cropper and the thumbnail picker share one stack.
    EXPECT_EQ(picker->viewControllers().size(), 3u);
    // Scaled to fit 2048 × 2048, aspect kept.
    EXPECT_EQ(thumbnails->image().width(), 2048);
    EXPECT_NEAR(thumbnails->image().height(), 1365, 1);
    test::saveScreenshot(page.window.get(), "EditProfile-thumbnail-picker");
    test::tap(test::findView(page.window.get(), "ThumbnailDoneButton"));
    page.settle();
    // Finishing the thumbnail dismisses the whole stack and starts the upload without waiting for
    // Save.
    EXPECT_FALSE(page.navigation->presentedViewController());
    EXPECT_TRUE(editor->saveButtonItem()->isEnabled());
    ASSERT_TRUE(test::runUntil([&] { return uploads().size() == 1; }));
    const auto query = uploads().front().queryItems();
    EXPECT_TRUE(query.contains({"type", "profile"}));
    // The test waits for the upload's status message, so the upload has finished before Save is
    // tapped.
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    // Saving the form does not upload the photo again.
    test::tap(test::findView(page.window.get(), "SaveButton"));
    ASSERT_TRUE(test::runUntil([&] { return !page.world.requestsTo("PUT /v3/me/profile").isEmpty(); }));
    EXPECT_EQ(uploads().size(), 1);
}

TEST_F(EditProfilePhotoTest, ASmallPhotoIsUploadedUnchanged) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    // The cropper is taken straight from the injector and presented by the editor, which skips the
    // picker.
    auto cropper = page.world.injector.get<ImageCropperViewController>();
    auto stack = std::make_shared<ui::NavigationController>(cropper);
    editor->presentViewController(stack, false);
    page.settle();
    QImage photo(1000, 800, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    editor->imageCropperViewControllerDidFinishCroppingImage(*cropper, photo);
    page.settle();
    const auto thumbnails =
        std::dynamic_pointer_cast<ThumbnailPickerViewController>(stack->topViewController());
    ASSERT_TRUE(thumbnails);
    // 1000 × 800 already fits within 2048 × 2048, so the thumbnail picker receives the image
    // unscaled.
    EXPECT_EQ(thumbnails->image().size(), QSize(1000, 800));
}

TEST_F(EditProfilePhotoTest, ASuccessfulUploadMarksThePhotoAndShowsTheSquare) {
    // Both the upload and the save are held, so the spinner can be checked while both are in
    // flight.
    page.world.route(UploadRequest,
                     ScriptedResponse::held(ScriptedResponse::json(200, R"({"mediaHash":"new-hash"})")));
    page.world.route("PUT /v3/me/profile", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const auto editor = open();
    ASSERT_TRUE(editor);
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::red);
    auto thumbnails = page.world.injector.get<ThumbnailPickerViewController>();
    // The square is expected as "121,10,110,21": 20.5 + 100 rounds to 121, 10.4 to 10, 110.4 to
    // 110 and 20.5 to 21.
    editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(10.4, 20.5, 100, 100), photo);
    ASSERT_TRUE(test::runUntil([&] { return uploads().size() == 1; }));
    // As soon as the upload is sent, the manager records the photo being replaced.
    EXPECT_EQ(manager->pendingModerationRecord(), "old-hash");
    const auto query = uploads().front().queryItems();
    EXPECT_TRUE(query.contains({"thumbCoords", "121,10,110,21"}));
    EXPECT_EQ(uploads().front().header("Content-Type"), "image/jpeg");
    // The body decodes to the whole 400 × 300 photo; the square travels only in the query.
    EXPECT_EQ(imaging::imageWithData(uploads().front().body).size(), QSize(400, 300));
    // A save held while the upload answers: its end puts Save back over the spinner.
    test::tap(test::findView(page.window.get(), "SaveButton"));
    ASSERT_TRUE(test::runUntil([&] { return page.world.requestsTo("PUT /v3/me/profile").size() == 1; }));
    EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), editor->spinnerBarItem());
    // Releasing both answers ends the upload and the save together.
    page.world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts.front(), "Your new profile image is under moderation");
    EXPECT_EQ(messages->styles.front(), StatusMessageStyleInformation);
    // The message carries the 100 × 100 square cut from the red photo.
    EXPECT_EQ(messages->images.front().size(), QSize(100, 100));
    EXPECT_EQ(messages->images.front().pixelColor(50, 50), QColor(Qt::red));
    EXPECT_TRUE(pendingMark(*editor));
    EXPECT_TRUE(events.names.contains(EVENT_edit_profile_photo_uploaded));
    EXPECT_EQ(manager->pendingModerationRecord(), "old-hash");
}

TEST_F(EditProfilePhotoTest, AFailedUploadPutsBackTheRecordItReplaced) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        QString text;
        qint64 style;
    };
    // Service code 51 on a 400 gives the daily-limit error; a 500 gives a retryable message.
    const Case cases[] = {
        {"daily limit", ScriptedResponse::json(400, R"({"code":51,"message":"limit"})"),
         "You have reached the daily maximum profile photo uploads, please try again later.",
         StatusMessageStyleError},
        {"server error", ScriptedResponse::json(500, "{}"), "Unable to upload image",
         StatusMessageStyleRetry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a known earlier record and no recorded messages.
        manager->restorePendingModerationRecord(QStringLiteral("earlier-hash"));
        messages->texts.clear();
        messages->styles.clear();
        messages->actions.clear();
        // The first answer is immediate; the copy for the retry is held, so the retried request
        // stays open until it is released.
        page.world.route(UploadRequest,
                         std::vector<ScriptedResponse>{c.answer, ScriptedResponse::held(c.answer)});
        const auto editor = open();
        ASSERT_TRUE(editor);
        const qsizetype before = uploads().size();
        QImage photo(300, 300, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        auto thumbnails = page.world.injector.get<ThumbnailPickerViewController>();
        editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(0, 0, 300, 300), photo);
        ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
        EXPECT_EQ(messages->texts.front(), c.text);
        EXPECT_EQ(messages->styles.front(), c.style);
        // A failed upload puts back the record that was there before it and clears the mark.
        EXPECT_EQ(manager->pendingModerationRecord(), "earlier-hash");
        EXPECT_FALSE(pendingMark(*editor));
        if (c.style == StatusMessageStyleRetry) {
            // The retry sends the same bytes with the same square, recording the photo once more.
            messages->actions.front()();
            ASSERT_TRUE(test::runUntil([&] { return uploads().size() == before + 2; }));
            EXPECT_EQ(uploads()[before].body, uploads()[before + 1].body);
            EXPECT_EQ(uploads()[before].query, uploads()[before + 1].query);
            // The retried upload records "old-hash" again as the photo being replaced.
            EXPECT_EQ(manager->pendingModerationRecord(), "old-hash");
            page.world.server.releaseHeldResponses();
        }
        page.navigation->popViewControllerAnimated(false);
        page.settle();
    }
}

TEST_F(EditProfilePhotoTest, AMemberWithoutAPhotoRecordsTheDefaultValueAndAnAnswerAfterThePopStillReports) {
    page.world.route(UploadRequest,
                     ScriptedResponse::held(ScriptedResponse::json(200, R"({"mediaHash":"new-hash"})")));
    // The member has no photo, so no hash is passed in.
    auto editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    QImage photo(300, 300, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    auto thumbnails = page.world.injector.get<ThumbnailPickerViewController>();
    editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(0, 0, 300, 300), photo);
    ASSERT_TRUE(test::runUntil([&] { return uploads().size() == 1; }));
    // With no previous photo, the manager records its DefaultValue, and the overlay applies to an
    // absent hash.
    EXPECT_EQ(manager->pendingModerationRecord(), MyProfileImageManager::DefaultValue);
    EXPECT_TRUE(manager->shouldShowOverlayForImageHash(std::nullopt));
    // The editor is popped and its last strong reference is dropped before the upload answers, so
    // the message must come from something other than the editor.
    page.navigation->popViewControllerAnimated(false);
    const std::weak_ptr<EditProfileViewController> gone = editor;
    editor.reset();
    test::drainMainQueue();
    test::drainAnimations();
    page.world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts.front(), "Your new profile image is under moderation");
    // Once the answer is handled, nothing keeps the editor alive.
    ASSERT_TRUE(test::runUntil([&] { return gone.expired(); }));
}

// Two photos chosen one after the other, both uploads held; their answers come in every order. The
// mark stays while either runs; only when both failed does the record found before them come back.
TEST_F(EditProfilePhotoTest, TwoUploadsKeepTheMarkWhileEitherRunsAndFailBackOnlyTogether) {
    enum Upload { First, Second };
    struct Case {
        const char* name;
        Upload answersFirst;
        bool firstSucceeds;
        bool secondSucceeds;
        const char* record;
    };
    const Case cases[] = {
        {"first fails, then second fails", First, false, false, "earlier-hash"},
        {"second fails, then first fails", Second, false, false, "earlier-hash"},
        {"first fails, then second succeeds", First, false, true, "old-hash"},
        {"second fails, then first succeeds", Second, true, false, "old-hash"},
    };
    // Every answer is held, so the test decides when each upload ends and whether it fails.
    const auto answer = [](bool succeeds) {
        return ScriptedResponse::held(succeeds
                                          ? ScriptedResponse::json(200, R"({"mediaHash":"new-hash"})")
                                          : ScriptedResponse::json(400, R"({"code":99,"message":"no"})"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->restorePendingModerationRecord(QStringLiteral("earlier-hash"));
        messages->texts.clear();
        // The two answers go to the two uploads in the order they are sent.
        page.world.route(UploadRequest, std::vector{answer(c.firstSucceeds), answer(c.secondSucceeds)});
        const auto editor = open();
        ASSERT_TRUE(editor);
        QImage photo(300, 300, QImage::Format_RGB32);
        photo.fill(Qt::green);
        auto thumbnails = page.world.injector.get<ThumbnailPickerViewController>();
        editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(0, 0, 300, 300), photo);
        // Waiting until the first upload is held before picking again fixes which request is
        // first.
        ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
        editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(0, 0, 200, 200), photo);
        ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 2; }));

        // The later release uses index 0 for the answer still held, whichever was released first.
        page.world.server.releaseHeldResponse(c.answersFirst == First ? 0 : 1);
        ASSERT_TRUE(test::runUntil([&] { return messages->texts.size() == 1; }));
        // After one answer, successful or failed, the record shows "old-hash" and the mark stays,
        // because the other upload is still running.
        EXPECT_EQ(manager->pendingModerationRecord(), "old-hash");
        EXPECT_TRUE(pendingMark(*editor));
        page.world.server.releaseHeldResponse(0);
        ASSERT_TRUE(test::runUntil([&] { return messages->texts.size() == 2; }));
        EXPECT_EQ(manager->pendingModerationRecord(), c.record);
        // The mark remains only when at least one upload succeeded, which is when the record is
        // "old-hash".
        EXPECT_EQ(pendingMark(*editor), QString(c.record) == "old-hash");
        page.navigation->popViewControllerAnimated(false);
        page.settle();
    }
}

// A photo's upload ends while the profile is being saved: the spinner stays until the save's
// answer, so Save cannot send the profile a second time, and the answer pops the editor once.
TEST_F(EditProfilePhotoTest, AnUploadEndingDuringASaveLeavesTheSpinnerUntilTheSavesAnswer) {
    page.world.route(UploadRequest,
                     ScriptedResponse::held(ScriptedResponse::json(200, R"({"mediaHash":"new-hash"})")));
    page.world.route("PUT /v3/me/profile", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    // The stack below the editor, used at the end to check that the editor was popped exactly
    // once.
    const auto below = page.navigation->viewControllers();
    const auto editor = open();
    ASSERT_TRUE(editor);
    QImage photo(300, 300, QImage::Format_RGB32);
    photo.fill(Qt::red);
    auto thumbnails = page.world.injector.get<ThumbnailPickerViewController>();
    // Nothing here waits for the requests in flight: they are held.
    const auto settleScreens = [&] {
        test::drainAnimations();
        test::drainMainQueue();
        page.window->layoutIfNeeded();
    };
    editor->thumbnailPickerViewControllerDidPickThumbnail(*thumbnails, QRectF(0, 0, 300, 300), photo);
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    settleScreens();
    test::tap(test::findView(page.window.get(), QStringLiteral("SaveButton")));
    settleScreens();
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 2; }));
    // The upload and the save are both held, and the save shows the spinner.
    EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), editor->spinnerBarItem());

    page.world.server.releaseHeldResponse(0);
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    settleScreens();
    EXPECT_EQ(messages->texts, QStringList{"Your new profile image is under moderation"});
    // The upload's end leaves the spinner in place, and a direct call to didTapSaveButton sends no
    // second PUT.
    EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), editor->spinnerBarItem());
    editor->didTapSaveButton();
    settleScreens();
    EXPECT_EQ(page.world.requestsTo("PUT /v3/me/profile").size(), 1);

    page.world.server.releaseHeldResponses();
    // The save's answer pops the editor, and the stack returns to what it was before it was
    // opened.
    ASSERT_TRUE(test::runUntil([&] { return page.navigation->topViewController() != editor; }));
    page.world.settle();
    page.settle();
    EXPECT_EQ(page.navigation->viewControllers(), below);
}

// The editor of member "7", who has no photo, as the phone of that size shows it.
class EditProfileWithoutPhotoTest : public testing::TestWithParam<QSize> {
protected:
    EditProfileWithoutPhotoTest() {
        page.world.route(
            "GET /v3/profiles/7",
            ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7","displayName":"Member 7"}]})"));
    }

    // Members are built in declaration order, so the phone size is set before the test world is
    // created.
    test::PhoneOfSize phone{QSizeF(GetParam())};
    test::ProfileScreensTestWorld page;
};

// A member without a photo sees in the editor the default silhouette that the own profile and the
// grid's tile show, not a flat grey square; the photo view still has no image of its own.
TEST_P(EditProfileWithoutPhotoTest, ThePhotoShowsTheDefaultSilhouette) {
    page.router->showEditProfileScreenForUser(std::make_shared<NearbyUser>(
        "7", "Member 7", std::nullopt, 31, std::nullopt, std::nullopt, false, true));
    page.settle();
    const auto editor =
        std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
    page.settle();
    ModeratedImageView* photo = editor->editProfileView()->profileImageView();
    // The silhouette is drawn behind the view; the view itself holds no image.
    EXPECT_TRUE(photo->image().isNull());
    const QImage silhouette = ui::Image::named(QStringLiteral("cascade-placeholder")).image();
    // The middle of the fitted silhouette is its head, lighter than the grey around it.
    const QColor head = silhouette.pixelColor(silhouette.width() / 2, silhouette.height() / 2);
    // Guards the check: if the head matched the background grey, a flat grey square would pass
    // too.
    ASSERT_NE(head, tovrinDefaultImageBackgroundColor());
    const QImage shown = page.window->grab().toImage();
    const QPointF middle = photo->mapTo(page.window.get(), photo->rect().center());
    // The view's centre is mapped into window points and scaled by the device pixel ratio to find
    // the grabbed pixel.
    const QColor seen = shown.pixelColor((middle * shown.devicePixelRatio()).toPoint());
    EXPECT_NEAR(seen.red(), head.red(), 3) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), head.green(), 3);
    EXPECT_NEAR(seen.blue(), head.blue(), 3);
    test::saveScreenshot(page.window.get(),
                         QStringLiteral("EditProfile-without-photo-%1").arg(GetParam().width()));
}

// Runs on two phone widths, named "width320" and "width414".
INSTANTIATE_TEST_SUITE_P(Phones, EditProfileWithoutPhotoTest,
                         testing::Values(QSize(320, 568), QSize(414, 736)),
                         [](const auto& info) { return "width" + std::to_string(info.param.width()); });

}  // namespace
}  // namespace tovrin
