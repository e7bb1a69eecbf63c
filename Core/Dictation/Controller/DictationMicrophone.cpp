/*
 * Supplies dictation with a microphone behind one interface: a fixture when the environment names
 * one, otherwise an adapter over the process's microphone.
 */
#include "Core/Dictation/Controller/DictationMicrophone.h"

#include "Audio/Files/FixtureSource.h"
#include "Core/Dictation/Controller/FixtureDictationMicrophone.h"

namespace tamsel {
namespace {

// Passes each call straight on, errors included. It holds only a reference, so destroying the
// adapter neither stops a session nor ends the microphone's life.
class MicrophoneForDictation final : public DictationMicrophone {
public:
    explicit MicrophoneForDictation(Microphone& microphone) : microphone_(microphone) {}

    Microphone::State state() override { return microphone_.state(); }
    Microphone::SessionStart startSession(bool voiceProcessing) override {
        return microphone_.startSession(voiceProcessing);
    }
    AudioEventStream attach() override { return microphone_.attach(); }
    void stop(const platform::UUID& sessionID) override { microphone_.stop(sessionID); }
    void prepare() override { microphone_.prepare(); }

private:
    Microphone& microphone_;
};

} // namespace

std::shared_ptr<DictationMicrophone> DictationMicrophone::shared() {
    // The file TAMSEL_MIC_FIXTURE names stands in for the microphone, as it does for a meeting's.
    if (const auto fixture = FixtureSource::environmentMicrophoneURL()) {
        return std::make_shared<FixtureDictationMicrophone>(*fixture);
    }
    // Reached only without a fixture, so a run with one set does not touch Microphone::shared()
    // here.
    return of(Microphone::shared());
}

std::shared_ptr<DictationMicrophone> DictationMicrophone::of(Microphone& microphone) {
    return std::make_shared<MicrophoneForDictation>(microphone);
}

} // namespace tamsel
