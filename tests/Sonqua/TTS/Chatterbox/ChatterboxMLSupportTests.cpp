/*
 * Checks the two helpers that move tensor data: floatBuffer, which flattens a MultiArray into
 * floats in logical order, and seedState, which copies cached keys and values layer by layer into
 * the half-precision buffers of a model state. The seeding tests build their state from
 * stateBuffers and read it back with halves, which itself goes through floatBuffer, so a fault
 * there shows up in both groups. Refusals are compared by their full message through failure.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxMLSupport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// Returns the description of the error thrown by the body, or an empty string if it throws
// nothing, so "" stands for success in the comparisons below. Exceptions of other types pass
// through and fail the test.
std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.errorCase(), ChatterboxError::Case::processingFailed);
        return error.description();
    }
    return {};
}

TEST(ChatterboxMLSupportTest, RowsAreReadByTheOuterStridesWithoutTheirPadding) {
    alignas(64) float storage[8] = {0, 1, 2, -1, 3, 4, 5, -1};
    // Row r starts at element 4r, so the rows are read from 0 and 4, and the -1 at positions 3 and
    // 7 must not appear in the output.
    const auto padded =
        MultiArray::wrap(storage, sizeof storage, {2, 3}, MultiArrayDataType::float32, {4, 1});
    EXPECT_EQ(ChatterboxMLSupport::floatBuffer(*padded), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    // Outer dimensions permuted in storage: [2, 2, 2] whose first two dimensions are swapped.
    alignas(64) float permuted[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    // Element [0][1][0] lies at offset 4, which holds 2, and [1][0][0] at offset 2, which holds 4.
    // Reading in storage order would give 0, 1, 4, 5 instead.
    const auto swapped =
        MultiArray::wrap(permuted, sizeof permuted, {2, 2, 2}, MultiArrayDataType::float32, {2, 4, 1});
    EXPECT_EQ(ChatterboxMLSupport::floatBuffer(*swapped), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ChatterboxMLSupportTest, HalfPrecisionMatchesItsSingleTwin) {
    // These values all have an exact half-precision form, so the round trip can be compared for
    // equality without a tolerance.
    const std::vector<float> values{0.5f, -1.25f, 3.0f, 1000.0f, 0.0f, -0.0625f};
    const auto half = MultiArray::make({3, 2}, MultiArrayDataType::float16);
    platform::convertFloatToHalf(values.data(), half->data<std::uint16_t>(), values.size());
    EXPECT_EQ(ChatterboxMLSupport::floatBuffer(*half), values);
    EXPECT_TRUE(
        ChatterboxMLSupport::floatBuffer(*MultiArray::make({4, 0, 3}, MultiArrayDataType::float32)).empty());
}

TEST(ChatterboxMLSupportTest, OtherTypesAndStridesAreRefused) {
    EXPECT_EQ(
        failure([] { ChatterboxMLSupport::floatBuffer(*MultiArray::make({2}, MultiArrayDataType::int32)); }),
        "Chatterbox synthesis failed: unexpected MLMultiArray dataType 131104");
    // The array has no elements, yet it is refused: the type counts even when there is nothing to
    // read.
    EXPECT_EQ(failure([] {
                  ChatterboxMLSupport::floatBuffer(*MultiArray::make({0}, MultiArrayDataType::float64));
              }),
              "Chatterbox synthesis failed: unexpected MLMultiArray dataType 65600");
    alignas(64) float storage[2048] = {};
    // The last element sits at 1024 + 2 = 1026, well inside the storage, so the refusal is due to
    // the innermost stride of 2 and not to the size.
    const auto strided =
        MultiArray::wrap(storage, sizeof storage, {2, 2}, MultiArrayDataType::float32, {1024, 2});
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::floatBuffer(*strided); }),
              "Chatterbox synthesis failed: innermost stride [1024, 2] unsupported");
}

// Describes one key and one value buffer per layer, each a flat run of `size` elements. Tests vary
// the layer count, size and type to make a state that does not fit the cache.
std::map<std::string, platform::FeatureDescription>
stateBuffers(std::size_t layers, std::size_t size, MultiArrayDataType type = MultiArrayDataType::float16) {
    std::map<std::string, platform::FeatureDescription> buffers;
    for (std::size_t layer = 0; layer < layers; ++layer) {
        for (const std::string prefix : {"kv_k_", "kv_v_"}) {
            const std::string name = prefix + std::to_string(layer);
            buffers[name] = {.name = name,
                             .type = platform::FeatureType::state,
                             .stateConstraint = platform::StateConstraint{{size}, type}};
        }
    }
    return buffers;
}

// The values are copied out while the callback runs, so the result does not depend on the buffer
// afterwards.
std::vector<float> halves(platform::ModelState& state, const std::string& name) {
    std::vector<float> values;
    state.withMultiArray(name,
                         [&](MultiArray& buffer) { values = ChatterboxMLSupport::floatBuffer(buffer); });
    return values;
}

// Layer n takes the three elements from 3n on, so layer 1 gets 3, 4, 5. The buffers hold four, and
// the last slot keeps its zero. Keys and values differ in shape and type on purpose, as only the
// element order matters, and the opposite signs would reveal a mix-up of the two.
TEST(ChatterboxMLSupportTest, EachLayersBlockGoesToTheStartOfItsBuffers) {
    platform::ModelState state(stateBuffers(2, 4));
    const auto keys = MultiArray::make({2, 3}, MultiArrayDataType::float32);
    const auto values = MultiArray::make({6}, MultiArrayDataType::float16);
    for (std::size_t index = 0; index < 6; ++index) {
        keys->setNumber(index, static_cast<double>(index));
        values->setNumber(index, -static_cast<double>(index));
    }
    ChatterboxMLSupport::seedState(state, *keys, *values, 2, 3);
    EXPECT_EQ(halves(state, "kv_k_0"), (std::vector<float>{0, 1, 2, 0}));
    EXPECT_EQ(halves(state, "kv_k_1"), (std::vector<float>{3, 4, 5, 0}));
    EXPECT_EQ(halves(state, "kv_v_1"), (std::vector<float>{-3, -4, -5, 0}));
}

TEST(ChatterboxMLSupportTest, SeedingChecksEveryBufferBeforeWriting) {
    const auto cache = MultiArray::make({8}, MultiArrayDataType::float32);
    // A nonzero first value makes an early write visible, because the state buffers start out as
    // zeros.
    cache->setNumber(0, 1.0);
    const auto seed = [&](std::map<std::string, platform::FeatureDescription> buffers, std::size_t layers,
                          std::size_t elements) {
        platform::ModelState state(buffers);
        const std::string message =
            failure([&] { ChatterboxMLSupport::seedState(state, *cache, *cache, layers, elements); });
        // The buffer is inspected only after a refusal; a successful seeding does write the 1
        // there.
        if (state.stateNames().size() > 0 && !message.empty()) {
            EXPECT_EQ(halves(state, state.stateNames().front()).front(), 0.0f) << "written before failing";
        }
        return message;
    };
    // Three layers of 4 need 12 values and the cache has 8.
    EXPECT_EQ(seed(stateBuffers(3, 4), 3, 4),
              "Chatterbox synthesis failed: cache holds 8 values, fewer than 3 layers of 4");
    // Layer 0 is in order here and the fault lies in layer 1, so a copy made layer by layer while
    // checking would leave its mark in the first buffer.
    EXPECT_EQ(seed(stateBuffers(1, 4), 2, 4), "Chatterbox synthesis failed: state tensor kv_k_1 missing");
    EXPECT_EQ(seed(stateBuffers(2, 3), 2, 4),
              "Chatterbox synthesis failed: state tensor kv_k_0 holds 3 values, fewer than 4");
    EXPECT_EQ(seed(stateBuffers(2, 4, MultiArrayDataType::float32), 2, 4),
              "Chatterbox synthesis failed: state tensor kv_k_0 is not dense float16");
    // Two layers of 4 use up the 8 cached values exactly, which is still accepted.
    EXPECT_EQ(seed(stateBuffers(2, 4), 2, 4), "");
}

} // namespace
} // namespace sonqua
