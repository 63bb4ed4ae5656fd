#pragma once
// The run's beeps as a generated sine tone through the default audio output. Without an audio
// device the beep is silent; it never blocks the caller for the tone's duration.

#include <QObject>

#include "platform/Clock.h"

namespace bv::gui {

class QtBeeper final : public QObject, public Beeper {
    Q_OBJECT
public:
    explicit QtBeeper(QObject* parent = nullptr) : QObject(parent) {}
    // GUI thread only (the audio sink belongs to the thread that makes it).
    void Beep(uint32_t frequencyHz, uint32_t durationMs) override;
    // Beeps that reached an audio device, and those that found none.
    int played() const { return played_; }
    int silent() const { return silent_; }

private:
    int played_ = 0;
    int silent_ = 0;
};

// 16-bit signed mono PCM of a sine tone, with a short fade at both ends so that it does not
// click. Empty for a zero frequency, duration or rate.
QByteArray SineTone(uint32_t frequencyHz, uint32_t durationMs, int sampleRate, double amplitude = 0.4);

}  // namespace bv::gui
