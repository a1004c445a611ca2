#pragma once

#include <QByteArray>

namespace tovrin {

// A loaded sound of the audio plugin (`plugin/`), which the program opens with the first sound so
// that Qt Multimedia and the sound server's libraries are not mapped at launch. Only Qt and
// standard types cross between the two, so the plugin links none of our code.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play() = 0;
};

// Interleaved little-endian PCM samples, as a WAV file's "data" chunk holds them.
struct PCMSamples {
    QByteArray data;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 8 (unsigned), 16 or 32 (signed)
};

// What the plugin's one exported function answers.
struct SoundPlugin {
    Sound* (*makeSound)(const PCMSamples& samples);
};

using SoundPluginEntry = const SoundPlugin* (*)();
inline constexpr char SoundPluginEntryName[] = "tovrinSoundPlugin";

}  // namespace tovrin
