#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelState.h"
#include "Platform/ML/MultiArray.h"

namespace tamsel::testing {

// A scripted model back end, registered under a name of its own for the object's lifetime.
// Bundles that name it (FakeModelBundle::backend) run on it. Each call takes the next queued
// outputs, or else runs the script; every call's inputs are recorded. Models loaded while
// it is registered keep working after it is gone.
class FakeModelBackend {
public:
    // Values of one array in index order, with its shape and element type.
    struct RecordedArray {
        std::vector<std::size_t> shape;
        platform::MultiArrayDataType dataType = platform::MultiArrayDataType::float32;
        std::vector<double> values;
    };
    struct Call {
        // The function the loaded model runs (none for a bundle without functions).
        std::optional<std::string> functionName;
        std::map<std::string, RecordedArray> inputs;
        bool withState = false;
    };
    // What a script gets for one call.
    struct Request {
        const platform::DictionaryFeatureProvider& inputs;
        // The state buffers, writable; null without a state.
        const platform::ModelState::Buffers* state;
        const platform::ModelBackendContext& context;
        std::size_t callIndex;

        // An array of the named output's declared element type with these values in index
        // order, in the output's declared shape or the given one.
        std::shared_ptr<platform::MultiArray> output(const std::string& name,
                                                     const std::vector<double>& values) const;
        std::shared_ptr<platform::MultiArray> output(const std::string& name, std::vector<std::size_t> shape,
                                                     const std::vector<double>& values) const;
    };
    using Script = std::function<platform::DictionaryFeatureProvider(const Request&)>;
    // Exact values of some outputs for one call; the outputs not listed are zeros.
    using Outputs = std::map<std::string, std::vector<double>>;

    FakeModelBackend();
    ~FakeModelBackend();
    FakeModelBackend(const FakeModelBackend&) = delete;
    FakeModelBackend& operator=(const FakeModelBackend&) = delete;

    const std::string& name() const;

    void enqueue(Outputs outputs);
    void setScript(Script script);
    // Like some compiled models, refuse to write into caller arrays.
    void setAcceptsOutputBackings(bool accepts);

    std::vector<Call> calls() const;

    // A dense array with these values in index order.
    static std::shared_ptr<platform::MultiArray> array(platform::MultiArrayDataType dataType,
                                                       std::vector<std::size_t> shape,
                                                       const std::vector<double>& values);
    static std::vector<double> values(const platform::MultiArray& array);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace tamsel::testing
