/*
 * Loads the forms model and scores options with it. Both loading paths end in the constructor,
 * which checks the model's declared inputs and outputs before a manager exists. A call to score
 * then encodes the texts, runs the model on three int32 arrays, checks the two score arrays and
 * copies the verified scores into the result. One mutex covers the whole of score, so concurrent
 * callers wait for each other.
 */
#include "Sonqua/ASR/Forms/QuessaFormsManager.h"

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Forms/QuessaFormsError.h"
#include "Sonqua/ASR/Forms/QuessaFormsOutput.h"
#include "Sonqua/ASR/Forms/QuessaFormsPackage.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

const std::vector<std::size_t> formsContextShape{1, QuessaFormsInput::contextByteLimit};
const std::vector<std::size_t> formsOptionShape{1, QuessaFormsInput::maximumOptions,
                                                QuessaFormsInput::optionByteLimit};
const std::vector<std::size_t> formsSlotShape{1, QuessaFormsInput::maximumOptions};

// True only for an exact match of type and shape; a missing feature or one without an array
// constraint gives false. The tests run in this order because each later one reads what the
// earlier one proved to be there.
bool declares(const std::map<std::string, platform::FeatureDescription>& features, const std::string& name,
              MultiArrayDataType type, const std::vector<std::size_t>& shape) {
    const auto feature = features.find(name);
    return feature != features.end() && feature->second.multiArrayConstraint &&
           feature->second.multiArrayConstraint->dataType == type &&
           feature->second.multiArrayConstraint->shape == shape;
}

// Hands back its argument so that the constructor can check the model while initializing its const
// member.
const std::shared_ptr<platform::Model>& checkedFormsModel(const std::shared_ptr<platform::Model>& model) {
    const platform::ModelDescription& description = model->modelDescription();
    std::set<std::string> inputNames;
    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        inputNames.insert(name);
    }
    // Comparing whole sets refuses an extra input as well as a missing one, because score supplies
    // exactly these three. Outputs are looked up by name below, so a model with further outputs is
    // accepted.
    if (inputNames != std::set<std::string>{"context_ids", "option_ids", "option_mask"}) {
        throw QuessaFormsError::invalidModel("Unexpected input names");
    }
    const std::array<std::pair<const char*, const std::vector<std::size_t>*>, 3> inputs{{
        {"context_ids", &formsContextShape},
        {"option_ids", &formsOptionShape},
        {"option_mask", &formsSlotShape},
    }};
    for (const auto& [name, shape] : inputs) {
        if (!declares(description.inputDescriptionsByName, name, MultiArrayDataType::int32, *shape)) {
            throw QuessaFormsError::invalidModel(std::string("Unexpected shape or type for ") + name);
        }
    }
    for (const char* name : {"logits", "probabilities"}) {
        if (!declares(description.outputDescriptionsByName, name, MultiArrayDataType::float32,
                      formsSlotShape)) {
            throw QuessaFormsError::invalidModel(std::string("Unexpected shape or type for ") + name);
        }
    }
    return model;
}

// Copies every id without comparing counts, so `ids` must hold as many values as the shape has
// elements: [1, 32, 96] needs 3072, which is what the encoder allocates.
std::shared_ptr<MultiArray> formsIds(const std::vector<std::size_t>& shape,
                                     const std::vector<std::int32_t>& ids) {
    auto array = MultiArray::make(shape, MultiArrayDataType::int32);
    std::copy(ids.begin(), ids.end(), array->data<std::int32_t>());
    return array;
}

// Checks the array that a run really returned, since the constructor saw only the model's
// description. The values come out in slot order, padded slots included, because the verification
// needs all 32.
std::vector<float> formsScores(const platform::DictionaryFeatureProvider& outputs, const std::string& name) {
    const auto array = outputs.multiArray(name);
    if (array == nullptr || array->dataType() != MultiArrayDataType::float32 ||
        array->shape() != formsSlotShape) {
        throw QuessaFormsError::invalidOutput(name + " must be float32 [1, 32]");
    }
    std::vector<float> values(array->count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array->number(i));
    }
    return values;
}

} // namespace

QuessaFormsManager::QuessaFormsManager(std::shared_ptr<platform::Model> model)
    : model_(checkedFormsModel(model)) {}

QuessaFormsResult QuessaFormsManager::score(const std::string& context, std::span<const std::string> options,
                                            std::stop_token stop) {
    // The lock is taken before the stop token is read, so a call cancelled while waiting for its
    // turn throws instead of running. The token is not read again, so a stop requested later does
    // not interrupt the prediction.
    std::lock_guard lock(mutex_);
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }
    // Bad input throws here, before the model is run.
    const QuessaFormsInput input = QuessaFormsInput::encode(context, options);
    const platform::DictionaryFeatureProvider outputs =
        model_->prediction(platform::DictionaryFeatureProvider({
            {"context_ids", formsIds(formsContextShape, input.contextIDs)},
            {"option_ids", formsIds(formsOptionShape, input.optionIDs)},
            {"option_mask", formsIds(formsSlotShape, input.optionMask)},
        }));
    const std::vector<float> logits = formsScores(outputs, "logits");
    const std::vector<float> probabilities = formsScores(outputs, "probabilities");
    // The live option count goes in here because the model always returns 32 scores: with 3
    // options, slots 0 to 2 are kept and slots 3 to 31 must carry no probability.
    QuessaFormsOutput output = QuessaFormsOutput::verify(logits, probabilities, options.size());

    QuessaFormsResult result;
    result.selectedIndex = output.selectedIndex;
    // The index is in range because the verification picks only among the first options.size()
    // slots. The text comes from the caller's list rather than the encoded ids, which may be cut.
    result.selectedOption = options[output.selectedIndex];
    result.probabilities = std::move(output.probabilities);
    result.rawProbabilities = std::move(output.rawProbabilities);
    result.logits = std::move(output.logits);
    result.contextWasTruncated = input.contextWasTruncated;
    result.truncatedOptionIndices = input.truncatedOptionIndices;
    return result;
}

QuessaFormsManager QuessaFormsManager::load(const std::optional<fs::path>& cacheDirectory,
                                            platform::ComputeUnits computeUnits,
                                            const DownloadProgressHandler& progressHandler,
                                            const DownloadContext& context) {
    // The argument of value_or is evaluated first, so the default directory is looked up even when
    // a cache directory was given.
    const fs::path directory = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const std::string file(ModelNames::QuessaForms::modelFile);
    // The hub's single purge-and-retry is the scorer's recovery: the same decisions and log lines.
    const ModelHub::ModelTable models =
        ModelHub::loadModels(Repo::quessaForms, {file}, directory, computeUnits, std::nullopt,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    // The table is keyed by the same file name that was requested. An absent entry and a null
    // model are reported alike, before the constructor would read the model's description.
    const auto model = models.find(file);
    if (model == models.end() || model->second == nullptr) {
        throw QuessaFormsError::invalidModel("Downloaded model is missing " + file);
    }
    // The mutex makes a manager impossible to copy or move, so it has to be built directly in the
    // return statement; returning a named local would not compile.
    return QuessaFormsManager(model->second);
}

QuessaFormsManager QuessaFormsManager::loadFrom(const fs::path& model, platform::ComputeUnits computeUnits) {
    const platform::ModelConfiguration configuration{.computeUnits = computeUnits};
    // An already compiled model is loaded directly, while a package goes through preparing and
    // compiling first. A path ending in a slash has an empty extension and is refused.
    const std::string extension = model.extension().string();
    if (extension == ".mlmodelc") {
        return QuessaFormsManager(platform::Model::load(model, configuration));
    }
    if (extension != ".mlpackage") {
        throw QuessaFormsError::invalidModel("Expected a .mlpackage or .mlmodelc URL");
    }
    const QuessaFormsPackage package = QuessaFormsPackage::prepare(model);
    // Does nothing when the package is used in place. The error code keeps a failed deletion from
    // throwing, so it can neither replace a compile error nor fail a load that would succeed.
    const auto removeCopy = [&] {
        if (package.temporaryDirectory) {
            std::error_code ignored;
            fs::remove_all(*package.temporaryDirectory, ignored);
        }
    };
    // Declared outside the try block because the load below needs the path after the copy is gone.
    fs::path compiled;
    try {
        compiled = platform::Model::compileModel(package.url);
    } catch (...) {
        removeCopy();
        throw;
    }
    // The copy must stay until compiling has ended, as the compiler reads from it; loading uses
    // only the compiled path.
    removeCopy();
    return QuessaFormsManager(platform::Model::load(compiled, configuration));
}

} // namespace sonqua
