#pragma once

#include <QUrl>

namespace tovrin {

// A loaded sound of the audio plugin (`plugin/`), which the program opens with the first sound so
// that Qt Multimedia and the sound server's libraries are not mapped at launch. Only Qt and
// standard types cross between the two, so the plugin links none of our code.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play() = 0;
};

// What the plugin's one exported function answers.
struct SoundPlugin {
    // A sound over the file (a local file or a "qrc:" resource), already checked to be PCM WAV.
    Sound* (*makeSound)(const QUrl& source);
};

using SoundPluginEntry = const SoundPlugin* (*)();
inline constexpr char SoundPluginEntryName[] = "tovrinSoundPlugin";

}  // namespace tovrin
