#include <QSoundEffect>

#include "platform/system/audio/SoundPlugin.h"

namespace {

class QtSound : public tovrin::Sound {
public:
    explicit QtSound(const QUrl& source) { effect_.setSource(source); }
    // Without an output device the effect reports an error status and stays silent.
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
};

tovrin::Sound* makeSound(const QUrl& source) {
    return new QtSound(source);
}

const tovrin::SoundPlugin plugin{&makeSound};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovrin::SoundPlugin* tovrinSoundPlugin() {
    return &plugin;
}
