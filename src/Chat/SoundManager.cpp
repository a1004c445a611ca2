/*
 * Plays bundled sounds by name through the injected audio services, keeping each loaded system
 * sound id in a hash keyed by name so a sound is loaded once per process. The destructor hands
 * every kept id back for disposal.
 */
#include "Chat/SoundManager.h"

#include "platform/foundation/Bundle.h"

namespace tovrin {

SoundManager::SoundManager(std::shared_ptr<AudioServices> audioServices)
    : audioServices_(std::move(audioServices)) {}

SoundManager::~SoundManager() {
    // Only ids that loaded are in the hash, so each disposal matches exactly one successful load.
    for (const SystemSoundID soundID : std::as_const(nameToSoundIDMap_)) {
        audioServices_->disposeSystemSoundID(soundID);
    }
}

void SoundManager::playSound(const QString& soundName) {
    if (const SystemSoundID soundID = soundIDFromSoundName(soundName)) {
        audioServices_->playSystemSound(soundID);
    }
}

void SoundManager::vibrate() {
    audioServices_->vibrate();
}

SystemSoundID SoundManager::soundIDFromSoundName(const QString& soundName) {
    const auto found = nameToSoundIDMap_.constFind(soundName);
    if (found != nameToSoundIDMap_.cend()) return *found;

    const QString path =
        Bundle::pathForResource(QStringLiteral("sounds/") + soundName, QStringLiteral("wav"));
    // A name with no bundled resource returns 0 without asking the audio services.
    if (path.isEmpty()) return 0;
    // ":/sounds/NAME.wav" as a resource address.
    const SystemSoundID soundID =
        audioServices_->systemSoundIDFromSoundURL(QUrl(QStringLiteral("qrc") + path));
    // A failed load (id 0) is not stored, so the name misses the cache and is looked up again next
    // time.
    if (soundID != 0) nameToSoundIDMap_.insert(soundName, soundID);
    return soundID;
}

}  // namespace tovrin
