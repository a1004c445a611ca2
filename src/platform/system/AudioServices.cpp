#include "platform/system/AudioServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/PluginLibrary.h"
#include "platform/system/audio/SoundPlugin.h"

namespace tovrin {
namespace {

// Debug lines are off unless QT_LOGGING_RULES asks for "tovrin.audio.debug=true".
Q_LOGGING_CATEGORY(audioLog, "tovrin.audio", QtInfoMsg)

constexpr qint64 MaximumSoundFileBytes = 16 * 1024 * 1024;

// The sounds of the process by id, as the platform's service would keep them.
struct SoundRegistry {
    std::map<SystemSoundID, std::unique_ptr<Sound>> sounds;
    SystemSoundID nextID = 1;
};

SoundRegistry& registry() {
    const QCoreApplication* application = QCoreApplication::instance();
    TVR_ASSERT(!application || QThread::currentThread() == application->thread(),
               "system sounds are used on the main thread");
    // Never destroyed: a sound effect must not outlive the application object's teardown order.
    static auto* instance = new SoundRegistry;
    return *instance;
}

// Opened with the first sound: Qt Multimedia maps the sound server's libraries (13), which a
// launch does not need.
const SoundPlugin& soundPlugin() {
    static const SoundPlugin* const plugin = reinterpret_cast<SoundPluginEntry>(
        openPluginEntry(QStringLiteral(TOVRIN_AUDIO_PLUGIN), QStringLiteral(TOVRIN_AUDIO_PLUGIN_NAME),
                        SoundPluginEntryName))();
    return *plugin;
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
    const std::optional<PCMSamples> samples =
        readPCMWave(file.read(std::min(file.size(), MaximumSoundFileBytes)));
    if (!samples) return 0;

    std::unique_ptr<Sound> effect(soundPlugin().makeSound(*samples));
    SoundRegistry& sounds = registry();
    const SystemSoundID soundID = sounds.nextID++;
    sounds.sounds.emplace(soundID, std::move(effect));
    return soundID;
}

void AudioServices::playSystemSound(SystemSoundID soundID) {
    SoundRegistry& sounds = registry();
    const auto found = sounds.sounds.find(soundID);
    if (found == sounds.sounds.end()) return;
    found->second->play();
}

void AudioServices::vibrate() {
    qCDebug(audioLog, "Vibration is not available on this device");
}

void AudioServices::disposeSystemSoundID(SystemSoundID soundID) {
    auto& sounds = registry().sounds;
    const auto found = sounds.find(soundID);
    if (found == sounds.end()) return;
    // Once the application object is gone, its audio objects may no longer be destroyed.
    if (!QCoreApplication::instance()) (void)found->second.release();
    sounds.erase(found);
}

bool AudioServices::isLoaded(SystemSoundID soundID) {
    return registry().sounds.count(soundID) > 0;
}

}  // namespace tovrin
