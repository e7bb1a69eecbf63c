/*
 * Gives each feature description that has a state constraint its own array from MultiArray::make,
 * keyed by name; descriptions without one are skipped. Callers reach an array by passing a
 * callback, not by getting a pointer.
 */
#include "Platform/ML/ModelState.h"

#include "Platform/ML/ModelError.h"

namespace platform {

ModelState::ModelState(const std::map<std::string, FeatureDescription>& descriptions) {
    for (const auto& [name, description] : descriptions) {
        if (description.stateConstraint) {
            buffers_.emplace(name, MultiArray::make(description.stateConstraint->bufferShape,
                                                    description.stateConstraint->dataType));
        }
    }
}

std::vector<std::string> ModelState::stateNames() const {
    std::vector<std::string> names;
    for (const auto& entry : buffers_) {
        names.push_back(entry.first);
    }
    return names;
}

// The lock is held while `body` runs and is not recursive, so `body` must not call back into this
// method.
void ModelState::withMultiArray(const std::string& name, const std::function<void(MultiArray&)>& body) {
    std::lock_guard guard(mutex_);
    auto found = buffers_.find(name);
    if (found == buffers_.end()) {
        throw ModelError::unknownStateBuffer(name);
    }
    body(*found->second);
}

} // namespace platform
