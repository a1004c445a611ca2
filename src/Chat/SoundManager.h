#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "platform/di/Inject.h"
#include "platform/system/AudioServices.h"

namespace tovrin {

// The process's one player of named sounds, the bundled "wav" resources ":/sounds/NAME.wav". Ids are
// loaded at first use and kept; a name that does not load is tried again at its next use. Main
// thread only.
class SoundManager {
public:
    explicit SoundManager(std::shared_ptr<AudioServices> audioServices);
    ~SoundManager();

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    using Dependencies = Inject<AudioServices>;

    void playSound(const QString& soundName);
    void vibrate();
    // 0 when the name has no loadable sound.
    SystemSoundID soundIDFromSoundName(const QString& soundName);

private:
    std::shared_ptr<AudioServices> audioServices_;
    QHash<QString, SystemSoundID> nameToSoundIDMap_;
};

}  // namespace tovrin
