/*
 * Plays a beep by generating a mono 16-bit sine tone in memory and handing it to a QAudioSink on
 * the default output, without waiting for it to end. SineTone builds the samples. Beep picks a
 * format, makes a sink owned by the beeper, and counts the beep as played or silent.
 */
#include "gui/platform/QtBeeper.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bv::gui {

QByteArray SineTone(uint32_t frequencyHz, uint32_t durationMs, int sampleRate, double amplitude) {
    if (frequencyHz == 0 || durationMs == 0 || sampleRate <= 0) return {};
    // The count truncates: 48000 Hz for 250 ms gives 12000 samples. The 64-bit product keeps long
    // durations from overflowing.
    const int64_t samples = static_cast<int64_t>(sampleRate) * durationMs / 1000;
    // 5 ms ramps, or a fifth of a very short tone.
    const int64_t fade = std::max<int64_t>(1, std::min<int64_t>(sampleRate / 200, samples / 5));
    // Two bytes per sample, written in host byte order through the int16 pointer.
    QByteArray pcm(static_cast<qsizetype>(samples * 2), Qt::Uninitialized);
    auto* out = reinterpret_cast<int16_t*>(pcm.data());
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    for (int64_t i = 0; i < samples; ++i) {
        double gain = amplitude;
        // The linear ramps make the first and the last sample exactly zero.
        if (i < fade) gain *= static_cast<double>(i) / fade;
        if (samples - 1 - i < fade) gain *= static_cast<double>(samples - 1 - i) / fade;
        out[i] = static_cast<int16_t>(std::lround(gain * 32767.0 * std::sin(step * static_cast<double>(i))));
    }
    return pcm;
}

void QtBeeper::Beep(uint32_t frequencyHz, uint32_t durationMs) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        ++silent_;
        return;
    }
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Only the rate falls back to the device's preferred one; mono Int16 stays, and SineTone is
    // given the rate actually used.
    if (!device.isFormatSupported(format)) format.setSampleRate(device.preferredFormat().sampleRate());
    const QByteArray pcm = SineTone(frequencyHz, durationMs, format.sampleRate());
    // This covers a zero frequency or a tone too short for one sample: nothing plays and neither
    // counter moves.
    if (pcm.isEmpty()) return;

    auto* sink = new QAudioSink(device, format, this);
    auto* buffer = new QBuffer(sink);
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    // The sink plays on its own; it goes away when the tone is over or the device fails.
    connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    // A sink that fails to start counts as silent; its buffer is its child and goes with it.
    if (sink->error() != QAudio::NoError) {
        ++silent_;
        sink->deleteLater();
        return;
    }
    ++played_;
}

}  // namespace bv::gui
