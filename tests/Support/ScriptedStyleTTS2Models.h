#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The fourteen StyleTTS2 stage bundles (eight defaults, BERT and sampler per bucket), each running on a
// scripted back end of its stage; the bucket bundles share their stage's back end. Every input and
// output is of free shape. The default scripts make a consistent set: a text encoder of 2 channels, BERT
// of 3 duration channels and 4 d_en channels, 256-value styles, logits that give every token 2 frames
// (2 classes of logit 10), and a waveform of 300 samples per frame.
class ScriptedStyleTTS2Models {
public:
    enum class Stage {
        textEncoder,
        bert,
        refEncoder,
        sampler,
        durationPredictor,
        f0nHarSource,
        decoderPre,
        decoderUpsample,
    };

    ScriptedStyleTTS2Models();
    ScriptedStyleTTS2Models(const ScriptedStyleTTS2Models&) = delete;
    ScriptedStyleTTS2Models& operator=(const ScriptedStyleTTS2Models&) = delete;

    FakeModelBackend& backend(Stage stage) { return *backends_.at(stage); }
    // Back to the consistent set's script.
    void restoreScript(Stage stage);
    // The output names of a stage as its bundles declare them.
    static std::vector<std::string> outputNames(Stage stage);

    // Writes the eight default bundles (and the six bucket bundles when asked) into `folder`, outputs in
    // the order given (default: outputNames) so that tests can check they are taken by sorted name.
    void writeDefaults(const std::filesystem::path& folder) const;
    void writeBuckets(const std::filesystem::path& folder) const;
    void writeBundle(const std::filesystem::path& folder, const std::string& fileName, Stage stage,
                     const std::vector<std::string>& outputs) const;
    // The file names of the default bundles, in loading order.
    static std::vector<std::string> defaultFileNames();

private:
    std::map<Stage, std::unique_ptr<FakeModelBackend>> backends_;
};

} // namespace tamsel::testing
