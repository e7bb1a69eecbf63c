/*
 * Pins down how arrays are laid out, allocated, viewed, copied and converted. A tiled layout
 * rounds the row length up to 16 elements and a dense one does not; the stride calculation feeds
 * allocation, and default views follow the platform's layout. The tests therefore name the layout
 * wherever they expect padding, and leave it out where either one must work. Padding is filled
 * with marker values so that a helper that reads or writes it by mistake is noticed. Errors are
 * compared by case through one small helper.
 */
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::ANEMemoryUtils::ANEMemoryError;
namespace ane = sonqua::ANEMemoryUtils;
using Shape = std::vector<std::size_t>;

// Runs the body and returns the case of the ANEMemoryError it throws; an exception of another type
// passes through to the test framework. The value returned when nothing is thrown only satisfies
// the signature, as the test has already been marked failed by then.
ANEMemoryError::Case caseOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ANEMemoryError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no ANEMemoryError";
    return ANEMemoryError::allocationFailed;
}

TEST(ANEMemoryUtilsTest, PadsTheRowLengthToTheTileSize) {
    struct Case {
        Shape shape;
        Shape strides;
    };
    // For {2, 3, 20} the row of 20 is rounded up to 32, so the strides are 1, then 32, then 3 × 32
    // = 96. In {1, 640, 1} the last dimension of 1 becomes 16, giving 640 × 16 = 10240. Lengths of
    // 80 and 640 are multiples of 16 already and stay as they are. A single dimension has stride
    // 1, and an empty shape has no strides.
    const Case cases[] = {
        {{2, 3, 20}, {96, 32, 1}},     {{1, 80}, {80, 1}},           {{3, 4}, {16, 1}}, {{5}, {1}}, {{}, {}},
        {{1, 640, 1}, {10240, 16, 1}}, {{2, 1, 640}, {640, 640, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ane::calculateOptimalStrides(c.shape), c.strides)
            << platform::MultiArrayLayout::text(c.shape);
        const Shape dense = platform::MultiArrayLayout::denseStrides(c.shape);
        EXPECT_EQ(ane::rowStrides(c.shape, ane::RowLayout::dense), dense);
        // Padding is counted in elements, not bytes, so the strides are the same for each element
        // type.
        for (auto type : MultiArrayDataType::allCases()) {
            EXPECT_EQ(ane::createAlignedArray(c.shape, type, true, ane::RowLayout::tiled)->strides(),
                      c.strides);
            EXPECT_EQ(ane::createAlignedArray(c.shape, type, true, ane::RowLayout::dense)->strides(), dense);
        }
    }
}

// Arrays reach ONNX Runtime, which takes dense tensors only, without a copy.
TEST(ANEMemoryUtilsTest, RowsAreDenseWhereNoNeuralEngineReadsThem) {
#if defined(__APPLE__)
    EXPECT_EQ(ane::platformRowLayout, ane::RowLayout::tiled);
#else
    EXPECT_EQ(ane::platformRowLayout, ane::RowLayout::dense);
    // No layout is passed here, so the platform's default applies; tiled rows would have given
    // {10240, 16, 1}.
    EXPECT_EQ(ane::createAlignedArray({1, 1024, 1}, MultiArrayDataType::float32, true)->strides(),
              (Shape{1024, 1, 1}));
    // Views without explicit strides must follow the same default as the arrays they look into.
    // Offset 3 skips the first row of three, and the 3 × 3 elements then end at 12, the size of
    // the source.
    auto source = ane::createAlignedArray({4, 3}, MultiArrayDataType::float32, true);
    EXPECT_EQ(ane::createZeroCopyView(*source, 3, {3, 3})->strides(), (Shape{3, 1}));
#endif
}

TEST(ANEMemoryUtilsTest, AllocatesAlignedWholeGranules) {
    struct Case {
        Shape shape;
        MultiArrayDataType type;
        std::size_t bytes;
    };
    // Sizes are rounded up to 64 bytes after the row padding: {2, 3, 20} takes 2 × 96 floats, 768
    // bytes. One-dimensional arrays get no row padding, so five doubles take 40 bytes and round to
    // 64, 17 halves take 34 and round to 64, and 33 halves take 66 and round to 128.
    const Case cases[] = {
        {{1, 1}, MultiArrayDataType::float32, 64}, // one padded row of 16 floats
        {{}, MultiArrayDataType::float32, 64},     // nothing to hold, still one granule
        {{2, 3, 20}, MultiArrayDataType::float32, 768}, {{5}, MultiArrayDataType::float64, 64},
        {{17}, MultiArrayDataType::float16, 64},        {{33}, MultiArrayDataType::float16, 128},
    };
    for (const auto& c : cases) {
        auto array = ane::createAlignedArray(c.shape, c.type, true, ane::RowLayout::tiled);
        EXPECT_EQ(array->storageByteCount(), c.bytes) << platform::MultiArrayLayout::text(c.shape);
        // The start address has to be aligned as well; a rounded size alone would not guarantee
        // that.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % ane::aneAlignment, 0u);
        EXPECT_EQ(array->dataType(), c.type);
    }
    EXPECT_EQ(ane::getElementSize(MultiArrayDataType::int32), 4u);
    EXPECT_EQ(ane::getElementSize(MultiArrayDataType::float32), 4u);
    EXPECT_EQ(ane::getElementSize(MultiArrayDataType::float16), 2u);
    EXPECT_EQ(ane::getElementSize(MultiArrayDataType::float64), 8u);

    // 480 bytes of dense rows, in whole granules.
    EXPECT_EQ(ane::createAlignedArray({2, 3, 20}, MultiArrayDataType::float32, true, ane::RowLayout::dense)
                  ->storageByteCount(),
              512u);

    // Tiled rows turn the 3 into 16, so this asks for 2^29 × 16 floats, 32 GiB, and the failure
    // must be reported as allocationFailed.
    EXPECT_EQ(caseOf([] {
                  ane::createAlignedArray({std::size_t{1} << 29, 3}, MultiArrayDataType::float32, false,
                                          ane::RowLayout::tiled);
              }),
              ANEMemoryError::allocationFailed);
}

TEST(ANEMemoryUtilsTest, ViewsMayEndExactlyAtTheSourcesEnd) {
    auto source = ane::createAlignedArray({4, 16}, MultiArrayDataType::float32, true); // 64 elements
    // 32 + 2 × 16 = 64, exactly the end of the source. Writing element 0 of the view changes
    // element 32 of the source, which shows that both share the same memory.
    auto view = ane::createZeroCopyView(*source, 32, {2, 16});
    EXPECT_EQ(view->strides(), (Shape{16, 1}));
    view->setNumber(0, 7);
    EXPECT_EQ(source->number(32), 7);

    // One element further the view would end at 65.
    EXPECT_EQ(caseOf([&] { ane::createZeroCopyView(*source, 33, {2, 16}); }), ANEMemoryError::invalidShape);
    // The same limit holds with explicit strides: 60 + 4 = 64 fits, 61 + 4 = 65 does not.
    EXPECT_NO_THROW(ane::createZeroCopyView(*source, 60, {4}, Shape{1}));
    EXPECT_EQ(caseOf([&] { ane::createZeroCopyView(*source, 61, {4}, Shape{1}); }),
              ANEMemoryError::invalidShape);
    // Column-major strides reach far beyond strides[0] × shape[0]; the view must not.
    EXPECT_EQ(caseOf([&] {
                  // The last element lies at 1 × 1 + 39 × 2 = 79, outside the 64 elements,
                  // although strides[0] × shape[0] is only 2. The bound has to come from the
                  // furthest element over all dimensions.
                  ane::createZeroCopyView(*source, 0, {2, 40}, Shape{1, 2});
              }),
              ANEMemoryError::invalidShape);
    EXPECT_EQ(caseOf([&] {
                  // One stride for two dimensions is refused before any range could be worked out
                  // from it.
                  ane::createZeroCopyView(*source, 0, {2, 4}, Shape{4});
              }),
              ANEMemoryError::invalidShape);
}

TEST(ANEMemoryUtilsTest, StrideAwareCopyMovesRowsAndKeepsDestinationPadding) {
    std::vector<float> dense(60);
    for (std::size_t i = 0; i < dense.size(); ++i)
        dense[i] = float(i);
    // Wraps the vector's own memory (60 floats, 240 bytes), so `dense` has to outlive `source`.
    auto source = MultiArray::wrap(dense.data(), 240, {3, 20}, MultiArrayDataType::float32, {20, 1});
    auto padded = ane::createAlignedArray({3, 20}, MultiArrayDataType::float32, false, ane::RowLayout::tiled);
    float* raw = padded->data<float>();
    // Three rows of 32 make 96 raw floats; marking them all first lets the checks below tell
    // padding from copied values.
    for (std::size_t i = 0; i < 96; ++i)
        raw[i] = -1;

    // The layouts differ, so rows of 20 go to raw positions 0, 32 and 64, and positions 20 to 31
    // after the first row keep their -1.
    ane::strideAwareCopy(*source, *padded);
    for (std::size_t i = 0; i < 60; ++i)
        EXPECT_EQ(padded->number(i), double(i));
    EXPECT_EQ(raw[20], -1); // padding of row 0
    EXPECT_EQ(raw[31], -1);

    // Equal layouts copy the whole block, padding included.
    auto again = ane::createAlignedArray({3, 20}, MultiArrayDataType::float32, true, ane::RowLayout::tiled);
    ane::strideAwareCopy(*padded, *again);
    EXPECT_EQ(again->data<float>()[20], -1);
    EXPECT_EQ(again->number(59), 59);

    // The copy does not convert between element types; that is left to convertToFloat16.
    auto halves = ane::createAlignedArray({3, 20}, MultiArrayDataType::float16, true);
    EXPECT_EQ(caseOf([&] { ane::strideAwareCopy(*source, *halves); }), ANEMemoryError::unsupportedDataType);
    // Both arrays hold 60 elements, but an equal count is not enough: the shapes must match.
    auto other = ane::createAlignedArray({20, 3}, MultiArrayDataType::float32, true);
    EXPECT_EQ(caseOf([&] { ane::strideAwareCopy(*source, *other); }), ANEMemoryError::invalidShape);
}

TEST(ANEMemoryUtilsTest, Float16ConversionKeepsEveryLogicalElementOfAPaddedSource) {
    auto source =
        ane::createAlignedArray({2, 3, 20}, MultiArrayDataType::float32, false, ane::RowLayout::tiled);
    // The whole buffer of 2 × 3 × 32 = 192 floats is filled first and the 120 logical elements are
    // then written over it, so only the padding keeps 1e9. As a half that value would be infinity,
    // easy to spot in a result.
    for (std::size_t i = 0; i < 192; ++i)
        source->data<float>()[i] = 1e9f; // padding that must not leak into the result
    for (std::size_t i = 0; i < source->count(); ++i)
        source->setNumber(i, 0.1 * double(i) - 3);

    auto halves = ane::convertToFloat16(*source);
    EXPECT_EQ(halves->dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(halves->strides(), ane::rowStrides(Shape{2, 3, 20}));
    const std::uint16_t* bits = halves->data<std::uint16_t>();
    const float* singles = source->data<float>();
    for (std::size_t i = 0; i < source->count(); ++i) {
        // The same logical index can lie at different raw positions in the two arrays. Element 20,
        // the first of the second row, is at 32 in the tiled source but at 20 in a dense result.
        const std::size_t from = source->elementOffset(i);
        const std::size_t to = halves->elementOffset(i);
        ASSERT_EQ(bits[to], platform::floatToHalf(singles[from])) << i;
    }

    // Only float32 is accepted as a source. An array that is float16 already is refused too, not
    // passed through.
    for (auto type : {MultiArrayDataType::float64, MultiArrayDataType::int32, MultiArrayDataType::float16}) {
        auto array = ane::createAlignedArray({3, 4}, type, true);
        EXPECT_EQ(caseOf([&] { ane::convertToFloat16(*array); }), ANEMemoryError::unsupportedDataType);
    }
}

} // namespace
