/*
 * Keeps preferences in a hash in memory and mirrors each change into an INI file through
 * QSettings. Setters update the hash and queue the change under `mutex_`, and `scheduleWrite`
 * starts at most one write at a time on Qt's global pool. `writePending` takes the queued changes
 * under `mutex_` and applies them under `fileMutex_`, so disk work never holds the lock that
 * readers use. The destructor waits for a running write, then writes whatever is left.
 */
#include "platform/foundation/UserDefaults.h"

#include <QEvent>
#include <QFileInfo>
#include <QThreadPool>

#include "platform/foundation/FileManager.h"

namespace tovrin {

namespace {

std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;

// Settings files are rewritten keeping their permissions, so tightening the file once is enough.
const QString& privateSettingsFile(const QString& filePath) {
    const FileManager& files = FileManager::defaultManager();
    files.createDirectory(QFileInfo(filePath).absolutePath(), true);
    files.restrictToOwner(filePath);
    // Returns the path it was given, so it can run in the constructor's initializer list before
    // QSettings opens the file.
    return filePath;
}

}  // namespace

// QSettings writes its changes from its own thread's event loop: here the defaults write instead.
class UserDefaults::Settings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override {
        // QSettings posts itself UpdateRequest to sync later; swallowing it leaves every write to
        // `writePending`.
        if (event->type() == QEvent::UpdateRequest) return true;
        return QSettings::event(event);
    }
};

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<Settings>(privateSettingsFile(filePath), QSettings::IniFormat)) {
    // The whole file is read once here; after this, reads never touch QSettings.
    for (const QString& key : settings_->allKeys()) values_.insert(key, settings_->value(key));
}

UserDefaults::~UserDefaults() {
    {
        std::unique_lock lock(mutex_);
        // A pool write in flight uses `this`. Waiting on `writeScheduled_` also covers a write
        // that rescheduled itself for changes made in the meantime.
        writeEnded_.wait(lock, [this] { return !writeScheduled_; });
    }
    writePending();
}

// One write at a time: changes made while one is under way go with the next. Holds `mutex_`.
void UserDefaults::scheduleWrite() {
    // A scheduled write that has not yet swapped the pending list takes this change too; otherwise
    // the write reschedules itself below.
    if (writeScheduled_) return;
    writeScheduled_ = true;
    // The destructor waits until the write has ended, so `this` outlives it.
    QThreadPool::globalInstance()->start([this] {
        writePending();
        const std::lock_guard lock(mutex_);
        writeScheduled_ = false;
        // Changes that arrived after the swap in `writePending` get another write, called with
        // `mutex_` held as `scheduleWrite` needs.
        if (!pending_.empty()) scheduleWrite();
        writeEnded_.notify_all();
    });
}

bool UserDefaults::writePending() {
    const std::lock_guard fileLock(fileMutex_);
    std::vector<Change> changes;
    {
        const std::lock_guard lock(mutex_);
        // Swapped out, so setters can keep queueing while this thread writes the file.
        changes.swap(pending_);
    }
    // Applied in the order they were made, so the last change to a key wins.
    for (const auto& [key, value] : changes) {
        if (value.isValid()) {
            settings_->setValue(key, value);
        } else {
            settings_->remove(key);
        }
    }
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardDefaults) {
        const QString path =
            FileManager::defaultManager().preferencesDirectory() + QStringLiteral("/UserDefaults.ini");
        standardDefaults = std::make_shared<UserDefaults>(path);
    }
    return standardDefaults;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex);
    // Pending changes are written before the object is dropped; a caller still holding the old
    // pointer keeps a working object for the old path.
    if (standardDefaults) standardDefaults->synchronize();
    standardDefaults.reset();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return values_.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    return objectForKey(key).toString();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const {
    return objectForKey(key).toDouble();
}

bool UserDefaults::boolForKey(const QString& key) const {
    return objectForKey(key).toBool();
}

QUrl UserDefaults::URLForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    // A missing key gives an empty QUrl rather than one parsed from an empty string.
    if (!value.isValid()) return {};
    return QUrl(value.toString());
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    const std::lock_guard lock(mutex_);
    if (value.isValid()) {
        values_.insert(key, value);
    } else {
        values_.remove(key);
    }
    pending_.emplace_back(key, value);
    scheduleWrite();
}

void UserDefaults::setInteger(qint64 value, const QString& key) {
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString& key) {
    setObject(QVariant(value), key);
}

void UserDefaults::setBool(bool value, const QString& key) {
    setObject(QVariant(value), key);
}

void UserDefaults::setURL(const QUrl& url, const QString& key) {
    setObject(url.isEmpty() ? QVariant() : QVariant(url.toString()), key);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    setObject(QVariant(), key);
}

bool UserDefaults::synchronize() {
    // Runs on the calling thread and may overlap a pool write; `fileMutex_` makes them take turns.
    return writePending();
}

QString UserDefaults::filePath() const {
    // Fixed at construction.
    return settings_->fileName();
}

}  // namespace tovrin
