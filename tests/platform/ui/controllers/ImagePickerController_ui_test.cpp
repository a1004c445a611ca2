/*
 * Exercises ImagePickerController against a temporary folder that the fixture sets as the pictures
 * folder in the main bundle's info dictionary. The static availability checks, the listing of
 * picture files, the picker's rows and its Cancel control all work from that folder, and
 * RecordingPickerDelegate captures what the picker reports. Because the bundle and the
 * availability override are process-wide, the fixture's destructor blanks the folder and clears
 * the override so later tests start from the defaults.
 */
#include "platform/ui/controllers/ImagePickerController.h"

#include <gtest/gtest.h>

#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Keeps every original image the picker hands over and counts cancels, so tests can check both
// after driving the picker's screen.
class RecordingPickerDelegate : public ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                            const QVariantMap& info) override {
        // Reads the image under ImagePickerControllerOriginalImage in the info map; a missing
        // entry converts to a null QImage.
        picked.push_back(info.value(ImagePickerControllerOriginalImage).value<QImage>());
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
    std::vector<QImage> picked;
    int cancels = 0;
};

// The pictures folder of the information dictionary, filled by the test.
class ImagePickerControllerTest : public testing::Test {
protected:
    ImagePickerControllerTest() {
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", folder.path()}});
    }
    ~ImagePickerControllerTest() override {
        Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", QString()}});
        ImagePickerController::setAvailabilityForTesting({});
    }
    // Writes a solid darkCyan JPEG of the given size into the folder, with the given
    // transformation set on the writer.
    void write(const QString& name, QSize size, QImageIOHandler::Transformations transformation = {}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QImageWriter writer(folder.filePath(name), "jpeg");
        writer.setTransformation(transformation);
        ASSERT_TRUE(writer.write(image));
    }

    QTemporaryDir folder;
    ImmediateAnimations immediate;
};

TEST_F(ImagePickerControllerTest, TheLibraryIsTheConfiguredFolderAndThereIsNoCamera) {
    EXPECT_EQ(ImagePickerController::picturesFolder(), folder.path());
    EXPECT_TRUE(
        ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::PhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
    EXPECT_FALSE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Front));
    EXPECT_FALSE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Rear));
    // With this override the camera source and the rear camera report available and the front
    // camera does not.
    ImagePickerController::setAvailabilityForTesting({true, false, true});
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
    EXPECT_FALSE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Front));
    EXPECT_TRUE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Rear));
    // A folder path that does not exist makes the photo library unavailable.
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", folder.filePath("missing")}});
    EXPECT_FALSE(
        ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::PhotoLibrary));
}

TEST_F(ImagePickerControllerTest, ARowHandsTheDelegateTheUprightPhotoAndCancelTellsIt) {
    // Written before "a plain.jpg", as a 400 × 300 image marked to rotate by 90 degrees.
    write("b sideways.jpg", {400, 300}, QImageIOHandler::TransformationRotate90);
    write("a plain.jpg", {300, 200});
    ASSERT_TRUE(QFile(folder.filePath("notes.txt")).open(QIODevice::WriteOnly));
    // Only the two JPEGs are listed, notes.txt left out, in name order rather than the order they
    // were written.
    EXPECT_EQ(ImagePickerController::pictureFiles(),
              (QStringList{folder.filePath("a plain.jpg"), folder.filePath("b sideways.jpg")}));
    Window window;
    auto picker = std::make_shared<ImagePickerController>();
    const auto delegate = std::make_shared<RecordingPickerDelegate>();
    picker->setDelegate(delegate);
    window.setRootViewController(picker);
    window.makeKeyAndVisible();
    test::drainAnimations();
    window.layoutIfNeeded();
    // Rows are labelled by file name without its extension.
    test::tap(test::findViewByLabel(&window, "b sideways"));
    test::drainMainQueue();
    ASSERT_EQ(delegate->picked.size(), 1u);
    // The rotation is applied: the 400 × 300 file arrives upright as 300 × 400.
    EXPECT_EQ(delegate->picked.front().size(), QSize(300, 400));
    EXPECT_EQ(delegate->picked.front().devicePixelRatio(), 1);
    test::tap(test::findView(&window, "ImagePickerCancel"));
    // Cancel reports to the delegate at once, with no queue drained first.
    EXPECT_EQ(delegate->cancels, 1);
    window.setRootViewController(nullptr);
}

TEST_F(ImagePickerControllerTest, TheCameraSourceSaysItIsMissing) {
    Window window;
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerController::SourceType::Camera);
    window.setRootViewController(picker);
    window.makeKeyAndVisible();
    test::drainAnimations();
    window.layoutIfNeeded();
    // With no camera under the default availability, the camera source shows this message.
    EXPECT_TRUE(test::findViewByLabel(&window, "No camera available"));
    window.setRootViewController(nullptr);
}

}  // namespace
}  // namespace tovrin::ui
