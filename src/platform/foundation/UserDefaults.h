#pragma once

#include <QHash>
#include <QSettings>
#include <QUrl>
#include <QVariant>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tovrin {

// Small preferences by key, kept in a settings file. Values are read from memory; a change is
// readable at once and written to the file soon after on a pool thread, so neither a read nor a write
// waits for the disk on the calling thread.
class UserDefaults {
public:
    explicit UserDefaults(const QString& filePath);
    // Waits for a write under way; what is still pending is written before the object goes.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The defaults in the preferences folder of the file manager's home.
    static std::shared_ptr<UserDefaults> standard();
    // Forgets the standard defaults object, so the next `standard()` opens the file of the current
    // home folder (tests change the home folder).
    static void resetStandard();

    // An invalid QVariant when the key has no value.
    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    QUrl URLForKey(const QString& key) const;

    // Setting an invalid QVariant removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setDouble(double value, const QString& key);
    void setBool(bool value, const QString& key);
    void setURL(const QUrl& url, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes pending changes to the file now.
    bool synchronize();
    QString filePath() const;

private:
    class Settings;
    using Change = std::pair<QString, QVariant>;  // an invalid value removes the key

    void scheduleWrite();
    // Writes the changes made so far. Holds `fileMutex_`.
    bool writePending();

    mutable std::mutex mutex_;  // the values, the changes not yet written, the scheduled write
    QHash<QString, QVariant> values_;
    std::vector<Change> pending_;
    bool writeScheduled_ = false;
    std::condition_variable writeEnded_;

    std::mutex fileMutex_;  // the settings object, used by writes only
    std::unique_ptr<Settings> settings_;
};

}  // namespace tovrin
