#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/ArrayBatchProvider.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/ModelState.h"
#include "Platform/ML/PredictionOptions.h"

namespace platform {

// A model loaded from a compiled bundle folder. Its description always loads; predicting
// needs the back end the bundle names to be compiled into the program. Every input is
// checked against the description before the back end runs and every output after.
// Predictions are thread-safe; one runs at a time per loaded model.
class Model {
public:
    // Throws ModelError when the folder is not a valid bundle or lacks the function asked
    // for; errors of the back end's factory pass through unchanged.
    static std::shared_ptr<Model> load(const std::filesystem::path& bundle,
                                       const ModelConfiguration& configuration = {});
    // Compiles a source model ("*.mlpackage" folder or "*.mlmodel" file) into a compiled
    // bundle in a new temporary folder and returns the bundle's location. Throws ModelError.
    static std::filesystem::path compileModel(const std::filesystem::path& source);

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::filesystem::path& url() const { return bundle_; }
    const ModelDescription& modelDescription() const { return description_; }
    const ModelConfiguration& configuration() const { return configuration_; }

    // Outputs bound in `options` are written into their backings, which the result then
    // holds; a backing the model refuses fails the call before anything is written (a caller
    // may predict again without backings to get fresh arrays). Throws ModelError.
    DictionaryFeatureProvider prediction(const FeatureProvider& input,
                                         const PredictionOptions& options = {}) const;
    DictionaryFeatureProvider prediction(const FeatureProvider& input, ModelState& state,
                                         const PredictionOptions& options = {}) const;
    // One prediction per entry, results in the same order. Backings are refused for more
    // than one entry, since every entry would write into the same arrays.
    std::vector<DictionaryFeatureProvider> predictions(const ArrayBatchProvider& batch,
                                                       const PredictionOptions& options = {}) const;

    // A fresh state with the buffers the description declares, all zero.
    std::shared_ptr<ModelState> makeState() const;

private:
    Model(std::filesystem::path bundle, ModelConfiguration configuration, ModelDescription description,
          std::string backendName, std::unique_ptr<ModelBackend> backend);

    DictionaryFeatureProvider predict(const FeatureProvider& input, ModelState* state,
                                      const PredictionOptions& options) const;
    DictionaryFeatureProvider checkedInputs(const FeatureProvider& input) const;
    void checkBackings(const PredictionOptions& options) const;
    void checkState(const ModelState& state) const;
    void checkOutputs(const DictionaryFeatureProvider& outputs) const;
    DictionaryFeatureProvider bindBackings(const DictionaryFeatureProvider& outputs,
                                           const PredictionOptions& options) const;

    std::filesystem::path bundle_;
    ModelConfiguration configuration_;
    ModelDescription description_;
    std::string backendName_;
    std::unique_ptr<ModelBackend> backend_;
    mutable std::mutex mutex_;
};

} // namespace platform
