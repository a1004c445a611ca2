#pragma once

#include <QUrl>
#include <QtGlobal>

namespace tovrin {

// The platform's number for a loaded system sound; 0 is none.
using SystemSoundID = quint32;

// Short system sounds: load a WAV file once, play it by id, vibrate. The file's samples are kept
// and played through Qt Multimedia's audio output, in a plugin opened with the first sound on a
// thread of its own, which makes and plays the sounds in the order asked, so no call waits for the
// sound server; while a sign-in awaits the grid's first page, that thread's work waits for the
// frame showing it. Without an audio device a sound plays silently, and this machine has no
// vibrator, so vibrating only logs. Main thread only. The loaded sounds belong to the process, as
// the phone's system-sound service keeps them: this class has no state and any instance reaches them.
class AudioServices {
public:
    virtual ~AudioServices() = default;

    // The id of the sound in the file (a local file or a "qrc:" resource); 0 when it is missing
    // or not a PCM WAV file.
    virtual SystemSoundID systemSoundIDFromSoundURL(const QUrl& soundURL);
    // Plays the sound once; an unknown id plays nothing.
    virtual void playSystemSound(SystemSoundID soundID);
    // The vibrate alert.
    virtual void vibrate();
    // Gives the sound back; the id plays nothing afterwards.
    virtual void disposeSystemSoundID(SystemSoundID soundID);

    // Whether the id names a loaded sound (the process's own bookkeeping, for diagnostics).
    static bool isLoaded(SystemSoundID soundID);
    // Starts the audio thread and opens the plugin on it now, ahead of the first sound.
    static void prepare();
};

}  // namespace tovrin
