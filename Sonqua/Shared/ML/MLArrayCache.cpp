/*
 * Pools multi-arrays in one stack per shape and element type: getArray pops, returnArray pushes
 * while the key is below its share, and prewarm swaps in a new stack. One mutex guards the map.
 * Arrays that are lent out are not tracked, so they return to the pool only through returnArray.
 */
#include "Sonqua/Shared/ML/MLArrayCache.h"

#include <algorithm>

#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

namespace sonqua {

using platform::MultiArray;

namespace {

// The split of the budget is fixed at 100 arrays, whatever budget a cache was made with.
constexpr std::size_t budget = 100;
constexpr std::size_t prewarmPerShape = 5;

// Mixes the running seed with shifted copies of itself, which makes the order of values count:
// shapes {2, 3} and {3, 2} take different paths.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E37'79B9'7F4A'7C15 + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t MLArrayCache::KeyHash::operator()(const CacheKey& key) const noexcept {
    std::size_t seed = 0;
    combine(seed, key.shape.size());
    for (std::size_t dimension : key.shape) {
        combine(seed, dimension);
    }
    combine(seed, std::hash<platform::MultiArrayDataType>{}(key.dataType));
    return seed;
}

MLArrayCache::MLArrayCache(std::size_t maxCacheSize) : maxCacheSize_(maxCacheSize) {}

std::shared_ptr<MultiArray> MLArrayCache::getArray(const std::vector<std::size_t>& shape,
                                                   platform::MultiArrayDataType dataType) {
    std::lock_guard guard(mutex_);
    auto found = cache_.find(CacheKey{shape, dataType});
    // Popping the last array leaves an empty list under its key, so finding the key is not enough
    // before back().
    if (found != cache_.end() && !found->second.empty()) {
        auto array = std::move(found->second.back());
        found->second.pop_back();
        return array;
    }
    // A miss adds no key to the map; the key appears once an array is returned or prewarmed.
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(std::shared_ptr<MultiArray> array) {
    if (!array) {
        return;
    }
    std::lock_guard guard(mutex_);
    // Counted before operator[] below can add a key. With 4 keys present, a fifth shape's first
    // array is held to 100 / 4 = 25, and later returns to 100 / 5 = 20. Lists already above a
    // lowered limit are not trimmed; they just accept no more.
    const std::size_t keys = cache_.size();
    const std::size_t limit = keys < 2 ? budget : budget / keys;
    auto& list = cache_[CacheKey{array->shape(), array->dataType()}];
    if (list.size() < limit) {
        list.push_back(std::move(array));
    }
}

void MLArrayCache::prewarm(const std::vector<ShapeRequest>& shapes) noexcept {
    const std::size_t n = shapes.size();
    if (n == 0) {
        return;
    }
    // For 10 shapes the share is min(5, 10) = 5 arrays each, for 30 shapes min(5, 3) = 3.
    const std::size_t perShape = n == 1 ? prewarmPerShape : std::min(prewarmPerShape, budget / n);
    std::lock_guard guard(mutex_);
    for (const auto& [shape, dataType] : shapes) {
        try {
            // Built aside from the map, so a failure halfway cannot leave a partial list under the
            // key.
            std::vector<std::shared_ptr<MultiArray>> arrays;
            for (std::size_t i = 0; i < perShape; ++i) {
                arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
            }
            cache_.insert_or_assign(CacheKey{shape, dataType}, std::move(arrays));
        } catch (const std::exception&) {
            // This shape keeps what it had; the next one is tried.
        }
    }
}

void MLArrayCache::clear() {
    std::lock_guard guard(mutex_);
    cache_.clear();
}

std::size_t MLArrayCache::count(const CacheKey& key) const {
    std::lock_guard guard(mutex_);
    auto found = cache_.find(key);
    return found == cache_.end() ? 0 : found->second.size();
}

std::size_t MLArrayCache::keyCount() const {
    std::lock_guard guard(mutex_);
    return cache_.size();
}

MLArrayCache& sharedMLArrayCache() {
    static MLArrayCache cache(100);
    return cache;
}

} // namespace sonqua
