/*
 * Builds fixtures for tests that run scripted models: a compiled bundle on disk, tied to a fake
 * backend by its name, and a logits array whose memory layout has gaps. A bundle's inputs and
 * output are declared in memory first, and the bundle is written once its folder exists. After a
 * run, the length of an input can be read back from the recorded request. The helpers share no
 * state, so tests may call them in any order.
 */
#include "tests/Sonqua/G2P/ScriptedG2PBundles.h"

#include <array>

#include "tests/Support/FakeModelBundle.h"

namespace sonqua::testing {

std::filesystem::path kokoroModelsFolder(const std::filesystem::path& home) {
    return home / ".cache" / "sonqua" / "Models" / "kokoro";
}

std::filesystem::path writeG2PBundle(const tamsel::testing::FakeModelBackend& backend,
                                     const std::filesystem::path& folder, const std::string& name,
                                     const std::vector<std::string>& int32Inputs,
                                     const std::vector<std::string>& floatInputs, const std::string& output) {
    tamsel::testing::FakeModelBundle bundle;
    bundle.backend(backend.name());
    for (const std::string& input : int32Inputs) {
        bundle.input(input, platform::MultiArrayDataType::int32, {});
    }
    for (const std::string& input : floatInputs) {
        bundle.input(input, platform::MultiArrayDataType::float32, {});
    }
    bundle.output(output, platform::MultiArrayDataType::float32, {});
    std::filesystem::create_directories(folder);
    return bundle.writeCompiled(folder, name);
}

std::shared_ptr<platform::MultiArray> stridedLogits(std::size_t steps, std::size_t vocabularySize,
                                                    std::size_t step,
                                                    const std::vector<std::size_t>& winners) {
    // Three spare elements follow the ids of a row. With 4 ids the rows start at 0, 7, 14, while a
    // dense reader would look for row 1 at 4.
    const std::size_t rowStride = vocabularySize + 3;
    auto storage = platform::MultiArray::make({steps * rowStride + 1}, platform::MultiArrayDataType::float32);
    // The padding holds larger values than any winner: a dense reading would pick them.
    for (std::size_t index = 0; index < storage->count(); ++index) {
        storage->setNumber(index, 9.0);
    }
    // Element (0, row, id) lies at row * rowStride + id in the storage.
    auto logits = platform::MultiArray::view(*storage, 0, {1, steps, vocabularySize},
                                             {steps * rowStride, rowStride, 1});
    // Zeroing goes through the view, so the padding between rows keeps its 9.0.
    for (std::size_t row = 0; row < steps; ++row) {
        for (std::size_t id = 0; id < vocabularySize; ++id) {
            const std::array<std::size_t, 3> index{0, row, id};
            logits->setNumber(index, 0.0);
        }
    }
    for (std::size_t id : winners) {
        const std::array<std::size_t, 3> index{0, step, id};
        logits->setNumber(index, 5.0);
    }
    return logits;
}

std::size_t inputLength(const tamsel::testing::FakeModelBackend::Request& request, const std::string& name) {
    const std::optional<platform::FeatureValue> value = request.inputs.featureValue(name);
    // A request that lacks the input gives 0, the same as an empty array.
    return value ? value->multiArrayValue()->count() : 0;
}

} // namespace sonqua::testing
