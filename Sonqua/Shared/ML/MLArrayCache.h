#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Arrays handed back for reuse, kept by shape and element type. Operations run one at a
// time. The budget of 100 arrays is split evenly between the shapes in use.
class MLArrayCache {
public:
    struct CacheKey {
        std::vector<std::size_t> shape;
        platform::MultiArrayDataType dataType;

        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };
    using ShapeRequest = std::pair<std::vector<std::size_t>, platform::MultiArrayDataType>;

    explicit MLArrayCache(std::size_t maxCacheSize);
    MLArrayCache(const MLArrayCache&) = delete;
    MLArrayCache& operator=(const MLArrayCache&) = delete;

    std::size_t maxCacheSize() const { return maxCacheSize_; }

    // The array returned last for this key (holding whatever its last user left), else a
    // new zero-filled aligned array. Throws ANEMemoryUtils::ANEMemoryError.
    std::shared_ptr<platform::MultiArray> getArray(const std::vector<std::size_t>& shape,
                                                   platform::MultiArrayDataType dataType);
    // Keeps the array unless its key already holds its share of the budget.
    void returnArray(std::shared_ptr<platform::MultiArray> array);
    // Replaces each key's list with up to 5 fresh zero-filled arrays (fewer when many shapes
    // share the budget). A shape whose arrays cannot be made is skipped.
    void prewarm(const std::vector<ShapeRequest>& shapes) noexcept;
    void clear();

    // Arrays kept for a key, and the number of keys (also those with empty lists).
    std::size_t count(const CacheKey& key) const;
    std::size_t keyCount() const;

private:
    struct KeyHash {
        std::size_t operator()(const CacheKey& key) const noexcept;
    };

    mutable std::mutex mutex_;
    std::unordered_map<CacheKey, std::vector<std::shared_ptr<platform::MultiArray>>, KeyHash> cache_;
    std::size_t maxCacheSize_;
};

// The process-wide cache the speech recognizer uses, made on first use with budget 100.
MLArrayCache& sharedMLArrayCache();

} // namespace sonqua
