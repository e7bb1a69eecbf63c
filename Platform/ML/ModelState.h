#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/MultiArray.h"

namespace platform {

// The named buffers a stateful model keeps between predictions (a key/value cache, say).
// A state is made by a model and may serve any model loaded from the same bundle whose
// functions declare the same buffers. Buffers start zeroed. Access is serialized with the
// predictions that use the state.
class ModelState {
public:
    // Made by Model::makeState().
    explicit ModelState(const std::map<std::string, FeatureDescription>& descriptions);

    ModelState(const ModelState&) = delete;
    ModelState& operator=(const ModelState&) = delete;

    std::vector<std::string> stateNames() const;
    // Runs `body` with the named buffer, which it may read and write. Throws ModelError for an
    // unknown name. `body` must not use this state in a prediction.
    void withMultiArray(const std::string& name, const std::function<void(MultiArray&)>& body);

    using Buffers = std::map<std::string, std::shared_ptr<MultiArray>>;

private:
    // Predictions lock the state and hand its buffers to the back end.
    friend class Model;

    std::mutex mutex_;
    Buffers buffers_;
};

} // namespace platform
