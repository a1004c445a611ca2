#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/ui/controllers/NavigationController.h"

namespace tovrin::ui {

class ImagePickerController;

// The picked picture under this key of the information the delegate is given: the photo as its
// file holds it, decoded with the allocation limit and turned upright.
inline const QString ImagePickerControllerOriginalImage =
    QStringLiteral("UIImagePickerControllerOriginalImage");

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const QVariantMap& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// The phone's photo picker, drawn in the window: the pictures of a folder (the information
// dictionary's "TovrinPicturesFolder", else the user's pictures folder) in a list, newest name last,
// with Cancel. It is a navigation controller of its own, onto which the caller may push further
// steps. This machine has no camera: the camera source and both camera devices report unavailable
// unless a test says otherwise (`setAvailabilityForTesting`). Main thread only.
class ImagePickerController : public NavigationController {
public:
    enum class SourceType { PhotoLibrary, Camera };
    enum class CameraDevice { Rear, Front };
    struct Availability {
        bool camera = false;
        bool frontCamera = false;
        bool rearCamera = false;
    };

    ImagePickerController();
    ~ImagePickerController() override;

    // The library exists when its folder does.
    static bool isSourceTypeAvailable(SourceType sourceType);
    static bool isCameraDeviceAvailable(CameraDevice cameraDevice);
    // Replaces what the machine offers until called again; for tests.
    static void setAvailabilityForTesting(const Availability& availability);
    static QString picturesFolder();

    SourceType sourceType() const { return sourceType_; }
    // Before the picker shows.
    void setSourceType(SourceType sourceType);
    CameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(CameraDevice cameraDevice) { cameraDevice_ = cameraDevice; }

    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The files of the library, sorted by name.
    static QStringList pictureFiles();
    // Decodes the file and hands it to the delegate; a file that cannot be read tells nothing.
    void pickPictureAtPath(const QString& path);
    void cancel();

protected:
    void loadView() override;

private:
    SourceType sourceType_ = SourceType::PhotoLibrary;
    CameraDevice cameraDevice_ = CameraDevice::Rear;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace tovrin::ui
