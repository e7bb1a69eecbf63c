/*
 * Tests a cache of reusable arrays, keyed by shape and element type, whose total budget is divided
 * among its keys. Arrays leave through getArray and come back through returnArray or are made
 * ahead by prewarm, and count() shows how many are waiting under a key. The budget tests depend on
 * the order of their calls, because a key's share shrinks as further keys appear.
 */
#include "Sonqua/Shared/ML/MLArrayCache.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::MultiArrayDataType;
using sonqua::MLArrayCache;
using Shape = std::vector<std::size_t>;

constexpr auto f32 = MultiArrayDataType::float32;

TEST(MLArrayCacheTest, HandsBackTheLastReturnedArrayOfItsKey) {
    MLArrayCache cache(100);
    auto a = cache.getArray({1, 640}, f32);
    auto b = cache.getArray({1, 640}, f32);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->strides(), (Shape{640, 1}));
    a->setNumber(0, 5);
    cache.returnArray(b);
    cache.returnArray(a);
    // The list works as a stack: `a` was returned last and comes out first, then `b`.
    EXPECT_EQ(cache.getArray({1, 640}, f32), a);
    EXPECT_EQ(a->number(0), 5); // contents are whatever the last user left
    EXPECT_EQ(cache.getArray({1, 640}, f32), b);
    EXPECT_NE(cache.getArray({1, 640}, MultiArrayDataType::int32), b);

    cache.returnArray(a);
    cache.clear();
    EXPECT_EQ(cache.keyCount(), 0u);
    EXPECT_NE(cache.getArray({1, 640}, f32), a);
}

TEST(MLArrayCacheTest, SplitsTheBudgetBetweenTheKeysInUse) {
    MLArrayCache cache(100);
    // Returns new arrays that the cache never handed out, which it accepts like its own.
    const auto fill = [&](const Shape& shape, int arrays) {
        for (int i = 0; i < arrays; ++i)
            cache.returnArray(platform::MultiArray::make(shape, f32));
    };
    // A single key may use the whole budget, so 100 of the 120 arrays are kept.
    fill({1}, 120);
    EXPECT_EQ(cache.count({{1}, f32}), 100u);

    fill({2}, 1);
    fill({3}, 1);
    // One array of this shape is waiting already, so 32 of these 50 are kept to reach 33.
    fill({2}, 50); // three keys now: 100 / 3
    EXPECT_EQ(cache.count({{2}, f32}), 33u);
    fill({4}, 40); // from its second array on, the new key is one of four
    EXPECT_EQ(cache.count({{4}, f32}), 25u);
}

TEST(MLArrayCacheTest, PrewarmingMakesAtMostFiveArraysPerShape) {
    struct Case {
        std::size_t shapes;
        std::size_t perShape;
    };
    // The number per shape is 100 divided by the number of shapes, rounded down and capped at 5:
    // 100 / 2 = 50 gives 5, 100 / 30 gives 3, and 100 / 101 gives 0. Even then each shape is
    // counted as a key.
    for (const auto& c : {Case{1, 5}, Case{2, 5}, Case{30, 3}, Case{100, 1}, Case{101, 0}}) {
        MLArrayCache cache(100);
        std::vector<MLArrayCache::ShapeRequest> requests;
        for (std::size_t i = 0; i < c.shapes; ++i)
            requests.emplace_back(Shape{1, i + 1}, f32);
        cache.prewarm(requests);
        EXPECT_EQ(cache.keyCount(), c.shapes);
        for (const auto& [shape, type] : requests)
            EXPECT_EQ(cache.count({shape, type}), c.perShape) << c.shapes;
    }
}

TEST(MLArrayCacheTest, PrewarmingReplacesListsAndSkipsShapesThatCannotBeMade) {
    MLArrayCache cache(100);
    for (int i = 0; i < 8; ++i)
        cache.returnArray(platform::MultiArray::make({1, 240000}, f32));
    const Shape impossible{std::size_t{1} << 29, 3};
    cache.returnArray(platform::MultiArray::make({2, 1, 640}, f32));
    // The impossible shape sits in the middle on purpose: its failure must neither escape nor stop
    // the int32 request after it. The {2, 1, 640} key is not in the list and keeps its array.
    cache.prewarm({{{1, 240000}, f32}, {impossible, f32}, {{1}, MultiArrayDataType::int32}});
    EXPECT_EQ(cache.count({{1, 240000}, f32}), 5u); // replaced, not added to
    EXPECT_EQ(cache.count({impossible, f32}), 0u);
    EXPECT_EQ(cache.count({{2, 1, 640}, f32}), 1u);
    EXPECT_EQ(cache.count({{1}, MultiArrayDataType::int32}), 5u);
    EXPECT_EQ(cache.getArray({1}, MultiArrayDataType::int32)->number(0), 0);
}

TEST(MLArrayCacheTest, KeysHashByRankDimensionsAndType) {
    const MLArrayCache::CacheKey a{{1, 2}, f32};
    const MLArrayCache::CacheKey b{{1, 2}, f32};
    // The same dimensions in another order are another key.
    const MLArrayCache::CacheKey c{{2, 1}, f32};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, (MLArrayCache::CacheKey{{1, 2}, MultiArrayDataType::int32}));
    EXPECT_EQ(&sonqua::sharedMLArrayCache(), &sonqua::sharedMLArrayCache());
    EXPECT_EQ(sonqua::sharedMLArrayCache().maxCacheSize(), 100u);
}

} // namespace
