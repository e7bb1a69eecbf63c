/*
 * Gives speech engine tests an environment in which model downloads go to a loopback hub with
 * scripted bundles. The constructor redirects the registry and clears settings that could
 * interfere; a test then publishes the models it needs and runs the engine. Afterwards it can
 * inspect the hub's recorded requests and the captured log.
 */
#include "tests/Core/Speech/EngineTestSupport.h"

#include <thread>

#include "Core/Speech/ModelStore.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "tests/Support/ScriptedTdtAsrModels.h"

namespace tamsel::testing {

EngineHubTest::EngineHubTest() : recognizer_(scriptedTdtOptions(sonqua::AsrModelVersion::ultra)) {
    sonqua::AppLogger::setMirrorsToConsole(false);
    home_.environment().set("REGISTRY_URL", hub_.baseURL());
    // The hub serves the catalogue's own repositories, with scripted bundles.
    home_.environment().set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
    // Values inherited from the developer's shell could redirect requests, add credentials or
    // route them through a proxy, so they are removed before any test body runs.
    for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                             "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"}) {
        home_.environment().unset(name);
    }
    // Set through a static call and so not tied to this fixture; an earlier test in the same
    // process may have left it on.
    sonqua::HFClient::setOfflineMode(false);
    // The pins are process-wide and installed once; every test here runs with them.
    ModelStore::configure();
}

EngineHubTest::~EngineHubTest() {
    // Members are destroyed after this body, so held requests are let go while the hub still
    // exists.
    hub_.releaseStalls();
}

void EngineHubTest::publishSpeechModels() {
    // Files are published under the revision that the model store pins, so that lookups for that
    // revision find them.
    const std::string revision(ModelStore::speechRevision);
    for (const char* bundle :
         {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}) {
        hub_.addFolder(speechRepo, bundle, recognizer_.folder() / bundle, revision);
    }
    hub_.addFile(speechRepo, "parakeet_vocab.json",
                 R"({"0": "<unk>", "1": "\u2581hel", "2": "lo", "3": "\u2581world"})", {}, revision);
}

std::filesystem::path EngineHubTest::modelsRoot() const {
    return sonqua::MLModelConfigurationUtils::defaultModelsDirectory();
}

std::size_t EngineHubTest::listings(std::string_view repo, std::string_view revision) const {
    std::size_t count = 0;
    // Matching by prefix also counts requests whose path continues after the tree path, such as
    // those for a subfolder.
    const std::string prefix = LoopbackHubServer::treePath(repo, revision);
    for (const auto& request : hub_.requests()) {
        if (request.path.starts_with(prefix)) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> EngineHubTest::speechLog() const {
    std::vector<std::string> lines;
    for (const auto& entry : capture_.entries()) {
        // Both fields must match, which keeps lines of other components out of the result; the
        // captured order is preserved.
        if (entry.subsystem == "com.tamselvoice" && entry.category == "speech") {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

std::vector<float> EngineHubTest::helloWorld(std::size_t sampleCount) {
    ScriptedTdtSignal signal(sampleCount);
    // Duration class 0 stays in the frame for the next token.
    signal.token(0, 1, 0).token(0, 2).token(5, 3);
    return signal.samples();
}

} // namespace tamsel::testing
