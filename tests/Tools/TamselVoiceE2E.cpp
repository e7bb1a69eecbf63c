// TamselVoice-e2e: the desktop app with scripted speech models, for the end-to-end tests. The app's
// own main, after this process has registered the scripted recognizer, voice-activity model and
// diarizer (their back ends live in this process only) and published their bundles on a model hub on
// 127.0.0.1 that REGISTRY_URL points at. The app then downloads, loads and runs them as it does the
// real ones; what they hear is tests/EndToEnd/EndToEndScript.h. The shipped TamselVoice has none of
// this.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Core/Speech/ModelStore.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "TamselVoice/App/TamselVoiceApp.h"
#include "tests/EndToEnd/EndToEndScript.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScriptedNemotron3Models.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedVadModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using tamsel::ModelStore;
namespace endtoend = tamsel::testing::endtoend;

tamsel::testing::ScriptedTdtModels::Options recognizerOptions() {
    auto options = tamsel::testing::scriptedTdtOptions(sonqua::AsrModelVersion::ultra);
    options.signalScale = tamsel::testing::ScriptedConversation::signalScale;
    options.findsFrames = true;
    options.recordsCalls = false;
    return options;
}

tamsel::testing::ScriptedSileroModel::Options detectorOptions() {
    tamsel::testing::ScriptedSileroModel::Options options;
    options.recordsCalls = false;
    return options;
}

// Each utterance of the others in a speaker slot of its own.
tamsel::testing::ScriptedNemotron3Models::Options diarizerOptions() {
    tamsel::testing::ScriptedNemotron3Models::Options options;
    options.recordsCalls = false;
    int slot = 0;
    for (const auto& utterance : endtoend::othersSpeech) {
        options.activity.push_back({slot++, tamsel::testing::ScriptedConversation::startSeconds(utterance),
                                    tamsel::testing::ScriptedConversation::endSeconds(utterance)});
    }
    return options;
}

// The three scripted models and the hub that serves them at the app's pinned revisions.
class ScriptedModelHub {
public:
    ScriptedModelHub()
        : recognizer_(recognizerOptions()), detector_(detectorOptions()), diarizer_(diarizerOptions()) {
        const std::string speechRevision(ModelStore::speechRevision);
        for (const char* bundle :
             {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}) {
            hub_.addFolder("Ravensk/parakeet-ultra-coreml", bundle, recognizer_.folder() / bundle,
                           speechRevision);
        }
        hub_.addFile("Ravensk/parakeet-ultra-coreml", "parakeet_vocab.json",
                     endtoend::conversation().vocabularyJSON(), {}, speechRevision);
        hub_.addFolder("Ravensk/silero-vad-coreml", "silero-vad-unified-256ms-v6.2.1.mlmodelc",
                       detector_.bundle(), std::string(ModelStore::vadRevision));
        diarizer_.writeRepository(diarizerRepository_.path());
        hub_.addFolder("Ravensk/nemotron-3-diarization-coreml", "", diarizerRepository_.path(),
                       std::string(ModelStore::diarizerRevision));
    }

    std::string baseURL() const { return hub_.baseURL(); }

private:
    tamsel::testing::ScriptedTdtModels recognizer_;
    tamsel::testing::ScriptedSileroModel detector_;
    tamsel::testing::ScriptedNemotron3Models diarizer_;
    tamsel::testing::TemporaryDirectory diarizerRepository_;
    tamsel::testing::LoopbackHubServer hub_;
};

} // namespace

int main(int argc, char** argv) {
    ScriptedModelHub models;
    ::setenv("REGISTRY_URL", models.baseURL().c_str(), 1);
    // The hub serves the catalogue's own repositories, with scripted bundles.
    ::setenv(sonqua::LinuxModelSet::selectionVariable, "catalogue", 1);
    for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                             "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"}) {
        ::unsetenv(name);
    }
    return tamsel::app::TamselVoiceApp::main(argc, argv);
}
