/*
 * Holds a batch's inputs and refuses null ones at construction, so features() can dereference an
 * entry without testing it.
 */
#include "Platform/ML/ArrayBatchProvider.h"

#include <stdexcept>

namespace platform {

ArrayBatchProvider::ArrayBatchProvider(std::vector<std::shared_ptr<const FeatureProvider>> providers)
    : providers_(std::move(providers)) {
    for (const auto& provider : providers_) {
        if (!provider) {
            throw std::invalid_argument("A batch needs a provider for every entry");
        }
    }
}

const FeatureProvider& ArrayBatchProvider::features(std::size_t index) const {
    // at() throws std::out_of_range when the index is count() or more.
    return *providers_.at(index);
}

} // namespace platform
