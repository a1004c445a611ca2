#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include "platform/system/audio/SoundPlugin.h"

namespace {

// The samples stay in memory and each play streams them to a sink of its own, so nothing is read
// or loaded later (Qt's sound effects load on a thread that the process's end can cut short). A
// sink still playing goes with its sound. Made, played and destroyed on one thread, the one whose
// event loop feeds the sinks.
class QtSound : public tovrin::Sound {
public:
    explicit QtSound(const tovrin::PCMSamples& samples) : samples_(samples.data) {
        format_.setSampleRate(samples.sampleRate);
        format_.setChannelCount(samples.channels);
        format_.setSampleFormat(samples.bitsPerSample == 8    ? QAudioFormat::UInt8
                                : samples.bitsPerSample == 16 ? QAudioFormat::Int16
                                                              : QAudioFormat::Int32);
    }

    // Without an output device, or one that cannot take the format, the sound stays silent.
    void play() override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format_)) return;
        auto* sink = new QAudioSink(device, format_, &playing_);
        auto* buffer = new QBuffer(sink);
        buffer->setData(samples_);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState) sink->deleteLater();
        });
        sink->start(buffer);
    }

private:
    QByteArray samples_;
    QAudioFormat format_;
    QObject playing_;
};

tovrin::Sound* makeSound(const tovrin::PCMSamples& samples) {
    return new QtSound(samples);
}

const tovrin::SoundPlugin plugin{&makeSound};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovrin::SoundPlugin* tovrinSoundPlugin() {
    return &plugin;
}
