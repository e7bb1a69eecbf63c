#include "TamselVoice/State/SpeechRetry/SpeechRetry.h"

#include "Core/Speech/VoiceActivityModel.h"
#include "Core/Transcription/Diarizer/Diarizer.h"
#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"

namespace tamsel::app::SpeechRetry {

void start(std::function<void()> retrySpeakerLabels) {
    // Kept for the life of the process and never destroyed: their watchers use desktop connections that
    // are gone by the time static objects are.
    static SpeechRetryWatch* const speech = new SpeechRetryWatch(SpeechRetryWatch::Environment::installed(
        SpeechRetryWatch::Subject::speechEngine(SpeechEngine::shared())));
    static SpeechRetryWatch* const keywordModel =
        new SpeechRetryWatch(SpeechRetryWatch::Environment::installed(
            SpeechRetryWatch::Subject::keywordModel(SpeechEngine::shared())));
    static SpeechRetryWatch* const speakerLabels =
        new SpeechRetryWatch(SpeechRetryWatch::Environment::installed(
            SpeechRetryWatch::Subject::speakerLabels(Diarizer::shared(), std::move(retrySpeakerLabels))));
    static SpeechRetryWatch* const voiceActivity =
        new SpeechRetryWatch(SpeechRetryWatch::Environment::installed(
            SpeechRetryWatch::Subject::voiceActivityModel(VoiceActivityModel::shared())));
    speech->start();
    keywordModel->start();
    speakerLabels->start();
    voiceActivity->start();
}

} // namespace tamsel::app::SpeechRetry
