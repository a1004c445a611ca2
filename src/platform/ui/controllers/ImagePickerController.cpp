/*
 * Builds the picker's screens and answers its static queries. The picker is a navigation
 * controller whose single root screen is chosen by setSourceType: a list of the pictures folder's
 * files, or a black notice when the camera source is asked for and no camera is reported. Both
 * screens put a Cancel item on the right, which finds the picker through the screen's navigation
 * controller and calls cancel. Choosing a row calls pickPictureAtPath, which decodes the file and
 * hands the image to the delegate under ImagePickerControllerOriginalImage. Availability comes
 * from one process-wide optional that tests set.
 */
#include "platform/ui/controllers/ImagePickerController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/scrolling/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {

namespace {

constexpr double RowHeight = 72;
// Side of the square each preview is decoded into by thumbnailWithData.
constexpr int ThumbnailPixels = 128;

// A function-local static, so one override exists per process, built on first use and empty until
// setAvailabilityForTesting assigns it.
std::optional<ImagePickerController::Availability>& availabilityForTesting() {
    static std::optional<ImagePickerController::Availability> availability;
    return availability;
}

// Without an override this is a default Availability, whose three flags are all false.
ImagePickerController::Availability availability() {
    // No camera on this machine.
    return availabilityForTesting().value_or(ImagePickerController::Availability{});
}

// Null when the screen's navigation controller is not a picker, or when there is none; callers
// then do nothing.
ImagePickerController* pickerOf(const ViewController& screen) {
    return dynamic_cast<ImagePickerController*>(screen.navigationController().get());
}

std::shared_ptr<BarButtonItem> cancelItem(const ViewController& screen) {
    // The picker is looked up at each tap, so the item holds no pointer to the picker itself.
    auto item = std::make_shared<BarButtonItem>(BarButtonItem::SystemItem::Cancel, [&screen] {
        if (auto* picker = pickerOf(screen)) picker->cancel();
    });
    item->setAccessibilityIdentifier(QStringLiteral("ImagePickerCancel"));
    return item;
}

// The library: one row per picture, a small preview and the file's name.
class LibraryViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
protected:
    // The table is a child of a plain white root and is sized to the root's bounds in
    // viewDidLayoutSubviews, not here.
    void loadView() override {
        auto* root = new View();
        root->setBackgroundColor(Qt::white);
        table_ = new TableView(TableView::Style::Plain, root);
        table_->setAccessibilityIdentifier(QStringLiteral("ImagePickerLibrary"));
        // One reuse identifier for all rows; cellForRowAtIndexPath dequeues the same one.
        table_->registerCell(QStringLiteral("Picture"), [] { return new TableViewCell(); });
        setView(root);
    }
    void viewDidLoad() override {
        setTitle(localizedString("Photos"));
        navigationItem().setRightBarButtonItem(cancelItem(*this));
        // The file list is read only when the view loads, so files added later do not appear on
        // this screen.
        files_ = ImagePickerController::pictureFiles();
        table_->setDataSource(sharedSelf<LibraryViewController>());
        table_->setDelegate(sharedSelf<LibraryViewController>());
        table_->reloadData();
    }
    void viewDidLayoutSubviews() override { table_->setFrame(view()->bounds()); }

public:
    // A single section whose row count is the file count: zero for an empty or missing folder.
    int numberOfRowsInSection(TableView&, int) override { return int(files_.size()); }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return RowHeight; }
    TableViewCell* cellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
        auto* cell = table.dequeueReusableCell(QStringLiteral("Picture"), path);
        // QStringList::value gives an empty string for an index past the end instead of failing.
        const QString file = files_.value(path.item);
        // The name without its last extension: "beach.trip.jpg" shows "beach.trip".
        cell->textLabel()->setText(QFileInfo(file).completeBaseName());
        cell->setAccessibilityLabel(QFileInfo(file).completeBaseName());
        cell->imageView()->setContentMode(ContentMode::ScaleAspectFill);
        cell->imageView()->setImage(Image(preview(file)));
        return cell;
    }
    void didSelectRow(TableView& table, const IndexPath& path) override {
        // Deselected at once and without animation, so the row does not stay highlighted while the
        // delegate handles the pick.
        table.deselectRow(path, false);
        if (auto* picker = pickerOf(*this)) picker->pickPictureAtPath(files_.value(path.item));
    }

private:
    // Caches by path, failures included: a file that cannot be opened stores a null QImage and is
    // not opened again.
    QImage preview(const QString& file) {
        auto found = previews_.find(file);
        if (found != previews_.end()) return found->second;
        QFile input(file);
        const QImage image =
            input.open(QIODevice::ReadOnly)
                ? imaging::thumbnailWithData(input.readAll(), QSize(ThumbnailPixels, ThumbnailPixels))
                : QImage();
        previews_[file] = image;
        return image;
    }

    QPointer<TableView> table_;
    QStringList files_;
    // Gains one entry for each distinct file shown and is never trimmed while the screen lives.
    std::map<QString, QImage> previews_;
};

// What the camera source shows on a machine without one.
class NoCameraViewController : public ViewController {
protected:
    void loadView() override {
        auto* root = new View();
        root->setBackgroundColor(Qt::black);
        label_ = new Label(localizedString("No camera available"), root);
        label_->setTextColor(Qt::white);
        label_->setTextAlignment(Qt::AlignCenter);
        setView(root);
    }
    // Only a Cancel item, the one way off this screen.
    void viewDidLoad() override { navigationItem().setRightBarButtonItem(cancelItem(*this)); }
    void viewDidLayoutSubviews() override { label_->setFrame(view()->bounds()); }

private:
    QPointer<Label> label_;
};

}  // namespace

ImagePickerController::ImagePickerController() = default;

// The source's first screen, unless one was chosen already: a stack cannot be set up before the
// controller is owned.
void ImagePickerController::loadView() {
    NavigationController::loadView();
    // An empty stack means setSourceType was never called, so the stored default, PhotoLibrary,
    // gives the library.
    if (viewControllers().empty()) setSourceType(sourceType_);
}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType sourceType) {
    // Only the camera source consults the override; any other source is the library and depends on
    // the folder alone.
    if (sourceType == SourceType::Camera) return availability().camera;
    return QFileInfo(picturesFolder()).isDir();
}

bool ImagePickerController::isCameraDeviceAvailable(CameraDevice cameraDevice) {
    const Availability machine = availability();
    // Any device other than Front reads the rear flag.
    return cameraDevice == CameraDevice::Front ? machine.frontCamera : machine.rearCamera;
}

void ImagePickerController::setAvailabilityForTesting(const Availability& availability) {
    // Stays set for the rest of the process; nothing here clears it.
    availabilityForTesting() = availability;
}

QString ImagePickerController::picturesFolder() {
    const QString configured =
        Bundle::main()->objectForInfoDictionaryKey(QStringLiteral("TovrinPicturesFolder")).toString();
    // A missing key converts to an empty string, so it falls through to the standard location just
    // as an empty value does.
    if (!configured.isEmpty()) return configured;
    // Qt returns an empty string when it cannot determine a pictures location.
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QStringList ImagePickerController::pictureFiles() {
    const QDir folder(picturesFolder());
    QStringList files;
    // Only readable regular files directly inside the folder, ordered by name and returned as
    // absolute paths.
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                               QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG")},
                              QDir::Files | QDir::Readable, QDir::Name))
        files << file.absoluteFilePath();
    return files;
}

void ImagePickerController::setSourceType(SourceType sourceType) {
    // Stored even when the camera falls back to the notice, so sourceType reports what was asked
    // for.
    sourceType_ = sourceType;
    if (sourceType == SourceType::Camera && !availability().camera) {
        // Replaces the whole stack without animation, so screens the caller pushed are dropped.
        setViewControllers({std::make_shared<NoCameraViewController>()}, false);
    } else {
        setViewControllers({std::make_shared<LibraryViewController>()}, false);
    }
}

void ImagePickerController::pickPictureAtPath(const QString& path) {
    QFile file(path);
    // Any failure, whether opening or decoding, returns quietly: the delegate hears neither a pick
    // nor a cancel.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QImage image = imaging::imageWithData(file.readAll());
    if (image.isNull()) return;
    // The delegate is held weakly; if it is gone, the decoded image is dropped.
    if (auto delegate = delegate_.lock())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(
            *this, {{ImagePickerControllerOriginalImage, image}});
}

void ImagePickerController::cancel() {
    // Nothing here dismisses the picker; that is left to the delegate.
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

}  // namespace tovrin::ui
