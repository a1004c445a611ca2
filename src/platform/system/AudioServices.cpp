#include "platform/system/AudioServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/PluginLibrary.h"
#include "platform/system/audio/SoundPlugin.h"

namespace tovrin {
namespace {

// Debug lines are off unless QT_LOGGING_RULES asks for "tovrin.audio.debug=true".
Q_LOGGING_CATEGORY(audioLog, "tovrin.audio", QtInfoMsg)

constexpr qint64 MaximumSoundFileBytes = 16 * 1024 * 1024;

void assertMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    TVR_ASSERT(!application || QThread::currentThread() == application->thread(),
               "system sounds are used on the main thread");
}

// Opened with the first sound, on the audio thread: Qt Multimedia maps the sound server's
// libraries (13), which a launch does not need.
const SoundPlugin& soundPlugin() {
    static const SoundPlugin* const plugin = reinterpret_cast<SoundPluginEntry>(
        openPluginEntry(QStringLiteral(TOVRIN_AUDIO_PLUGIN), QStringLiteral(TOVRIN_AUDIO_PLUGIN_NAME),
                        SoundPluginEntryName))();
    return *plugin;
}

// The sounds made from the plugin by id; the audio thread's alone.
using SoundMap = std::map<SystemSoundID, std::unique_ptr<Sound>>;

// Qt Multimedia lives on a thread of its own: opening the plugin, asking the sound server for its
// device and starting a sink take milliseconds that a sign-in's first page must not wait for. The
// main thread hands it its jobs in order; while a sign-in awaits the grid's first page, they wait
// for the frame that shows it, so that they do not compete with it for a core either.
class AudioThread {
public:
    // Started with the first sound; stopped while the application object is being destroyed, its
    // sounds destroyed on the thread before Qt goes.
    static AudioThread& shared() {
        static AudioThread* const instance = [] {
            auto* made = new AudioThread;
            qAddPostRoutine([] { instance->stop(); });
            return made;
        }();
        return *instance;
    }

    using Job = std::function<void(SoundMap&)>;

    // In order, on the audio thread. Main thread only.
    void perform(Job job) {
        if (!context_) return;
        if (held_.empty() && !FirstPageFrame::isAwaited()) {
            post(std::move(job));
            return;
        }
        if (held_.empty()) FirstPageFrame::performAfter([this] { release(); });
        held_.push_back(std::move(job));
    }

private:
    AudioThread() {
        thread_.setObjectName(QStringLiteral("Audio"));
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
    }

    void post(Job job) {
        if (!context_) return;
        QMetaObject::invokeMethod(
            context_, [this, job = std::move(job)] { job(sounds_); }, Qt::QueuedConnection);
    }

    void release() {
        for (Job& job : std::exchange(held_, {})) post(std::move(job));
    }

    void stop() {
        if (!context_) return;
        held_.clear();
        // The sinks still playing go with their sounds, on the thread they belong to.
        QMetaObject::invokeMethod(
            context_, [this] { sounds_.clear(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete context_;
        context_ = nullptr;
    }

    QThread thread_;
    QObject* context_ = nullptr;
    std::vector<Job> held_;  // main thread
    SoundMap sounds_;        // audio thread
};

// The ids the process has given out and not taken back, as the platform's service would keep them.
struct SoundRegistry {
    std::set<SystemSoundID> loaded;
    SystemSoundID nextID = 1;
};

SoundRegistry& registry() {
    assertMainThread();
    static auto* instance = new SoundRegistry;
    return *instance;
}

QString localPath(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
    if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

// The samples of a RIFF "WAVE" file whose format chunk says PCM in a sample size Qt's audio takes,
// and which has data.
std::optional<PCMSamples> readPCMWave(const QByteArray& data) {
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") return std::nullopt;
    std::optional<PCMSamples> samples;
    qsizetype offset = 12;
    while (offset + 8 <= data.size()) {
        const QByteArray chunk = data.mid(offset, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + offset + 4);
        const qsizetype body = offset + 8;
        if (size > quint32(data.size() - body)) return std::nullopt;
        if (chunk == "fmt ") {
            if (size < 16) return std::nullopt;
            const quint16 format = qFromLittleEndian<quint16>(data.constData() + body);
            const quint16 channels = qFromLittleEndian<quint16>(data.constData() + body + 2);
            const quint32 rate = qFromLittleEndian<quint32>(data.constData() + body + 4);
            const quint16 bits = qFromLittleEndian<quint16>(data.constData() + body + 14);
            samples.reset();
            if (format == 1 && channels > 0 && rate > 0 && (bits == 8 || bits == 16 || bits == 32))
                samples = PCMSamples{{}, int(rate), int(channels), bits};
        } else if (chunk == "data") {
            if (!samples || size == 0) return std::nullopt;
            samples->data = data.mid(body, size);
            return samples;
        }
        offset = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

SystemSoundID AudioServices::systemSoundIDFromSoundURL(const QUrl& soundURL) {
    const QString path = localPath(soundURL);
    if (path.isEmpty()) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // Reading asks for a buffer of the size given, whatever the file holds.
    std::optional<PCMSamples> samples = readPCMWave(file.read(std::min(file.size(), MaximumSoundFileBytes)));
    if (!samples) return 0;

    SoundRegistry& sounds = registry();
    const SystemSoundID soundID = sounds.nextID++;
    sounds.loaded.insert(soundID);
    AudioThread::shared().perform([soundID, samples = std::move(*samples)](SoundMap& made) {
        made.emplace(soundID, std::unique_ptr<Sound>(soundPlugin().makeSound(samples)));
    });
    return soundID;
}

void AudioServices::playSystemSound(SystemSoundID soundID) {
    if (registry().loaded.count(soundID) == 0) return;
    AudioThread::shared().perform([soundID](SoundMap& made) {
        if (const auto found = made.find(soundID); found != made.end()) found->second->play();
    });
}

void AudioServices::vibrate() {
    qCDebug(audioLog, "Vibration is not available on this device");
}

void AudioServices::disposeSystemSoundID(SystemSoundID soundID) {
    if (registry().loaded.erase(soundID) == 0) return;
    AudioThread::shared().perform([soundID](SoundMap& made) { made.erase(soundID); });
}

void AudioServices::prepare() {
    assertMainThread();
    AudioThread::shared().perform([](SoundMap&) { soundPlugin(); });
}

bool AudioServices::isLoaded(SystemSoundID soundID) {
    return registry().loaded.count(soundID) > 0;
}

}  // namespace tovrin
