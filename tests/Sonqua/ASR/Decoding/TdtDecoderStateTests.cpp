/*
 * Checks the building blocks around the decoding loop: the recurrent state with its copy and
 * update rules, the lookup from a duration class to its bin, and the view that reads single frames
 * out of encoder output. Arrays are held through shared pointers, so several checks turn on
 * whether two holders see the same memory. Error texts are compared in full, so rewording a
 * message breaks these tests.
 */
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"

#include <gtest/gtest.h>

#include "Sonqua/ASR/Decoding/EncoderFrameView.h"
#include "Sonqua/ASR/Decoding/TdtDurationMapping.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/FakeModelBackend.h"

namespace {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::EncoderFrameView;
using sonqua::TdtDecoderState;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::FakeModelBackend;
using Shape = std::vector<std::size_t>;

TEST(TdtDecoderStateTest, AFreshStateIsZeroWithOneRowPerLayer) {
    for (const std::size_t layers : {1u, 2u}) {
        const auto state = TdtDecoderState::make(layers);
        for (const auto& array : {state.hiddenState, state.cellState}) {
            EXPECT_EQ(array->shape(), (Shape{layers, 1, 640}));
            EXPECT_EQ(array->dataType(), MultiArrayDataType::float32);
            // The address itself is tested, since shape and type say nothing about alignment: the
            // data must start on a 64-byte boundary.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
            const auto values = FakeModelBackend::values(*array);
            EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == 0; }));
        }
        EXPECT_FALSE(state.lastToken);
        EXPECT_FALSE(state.predictorOutput);
        EXPECT_FALSE(state.timeJump);
    }
}

TEST(TdtDecoderStateTest, ASnapshotIsIndependentAndHasNoProjection) {
    auto state = TdtDecoderState::make(2);
    state.hiddenState->setNumber(5, 0.25);
    state.lastToken = 42;
    state.timeJump = -3;
    // The source needs a projection here, or its absence from the snapshot below would prove
    // nothing.
    state.predictorOutput = MultiArray::make({1, 640, 1}, MultiArrayDataType::float32);

    auto snapshot = TdtDecoderState::snapshot(state);
    EXPECT_EQ(snapshot.hiddenState->number(5), 0.25);
    EXPECT_EQ(snapshot.lastToken, 42);
    EXPECT_EQ(snapshot.timeJump, -3);
    EXPECT_FALSE(snapshot.predictorOutput);
    // Writing through the snapshot must leave the source at 0.25 and 0, which holds only if both
    // arrays were duplicated.
    snapshot.hiddenState->setNumber(5, 1);
    snapshot.cellState->setNumber(0, 1);
    EXPECT_EQ(state.hiddenState->number(5), 0.25);
    EXPECT_EQ(state.cellState->number(0), 0);

    // A plain copy shares the arrays.
    auto copy = state;
    copy.hiddenState->setNumber(5, 2);
    EXPECT_EQ(state.hiddenState->number(5), 2);
}

TEST(TdtDecoderStateTest, AnUpdateTakesTheNetworkOutputsItFinds) {
    auto state = TdtDecoderState::make(1);
    // Keeps the array held before the update, so that the last check compares identity. Only
    // `h_out` is supplied: the hidden array is replaced by the very object passed in, and the cell
    // array stays in place.
    const auto cell = state.cellState;
    const auto hidden = MultiArray::make({1, 1, 640}, MultiArrayDataType::float32);
    state.update(
        DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{{"h_out", hidden}}));
    EXPECT_EQ(state.hiddenState, hidden);
    EXPECT_EQ(state.cellState, cell);
}

TEST(TdtDurationMappingTest, MapsAClassToItsBinOrFails) {
    const std::vector<int> bins{0, 1, 2, 3, 4};
    EXPECT_EQ(sonqua::TdtDurationMapping::mapDurationBin(4, bins), 4);
    // With five bins, 5 is the first index past the end. -1 must be caught as well and reported
    // with its sign.
    for (const int index : {5, -1})
        EXPECT_EQ(asrErrorMessage([&] { sonqua::TdtDurationMapping::mapDurationBin(index, bins); }),
                  "ASR processing failed: Duration bin index out of range: " + std::to_string(index));
}

TEST(EncoderFrameViewTest, FindsTheTimeAxisOrExplainsWhyNot) {
    struct Case {
        Shape shape;
        MultiArrayDataType type;
        std::int64_t validLength;
        std::size_t timeAxis; // 0: fails with `message`
        std::string message;
    };
    const auto f32 = MultiArrayDataType::float32;
    // The axis whose size equals the expected 1024 is the hidden one and the other is time. When
    // both match, axis 2 counts as time. Axis 0 is the batch, so 0 is free to mark a failing case.
    const Case cases[] = {
        {{1, 1024, 188}, f32, 188, 2, ""},
        {{1, 188, 1024}, f32, 188, 1, ""},
        {{1, 1024, 1024}, f32, 188, 2, ""},
        {{1, 512, 188}, f32, 188, 0, "Encoder hidden size mismatch: [1, 512, 188], expected 1024"},
        {{2, 1024, 188}, f32, 188, 0, "Unsupported batch dimension: 2"},
        {{1024, 188}, f32, 188, 0, "Invalid encoder output shape: [1024, 188]"},
        {{1, 1024, 188}, f32, 0, 0, "Encoder output has no frames"},
        {{1, 1024, 188}, MultiArrayDataType::float16, 188, 0, "Unsupported encoder output type: float16"},
    };
    for (const Case& c : cases) {
        const auto array = MultiArray::make(c.shape, c.type);
        if (c.timeAxis == 0) {
            EXPECT_EQ(asrErrorMessage([&] { EncoderFrameView(array, c.validLength, 1024); }),
                      "ASR processing failed: " + c.message);
        } else {
            EXPECT_EQ(EncoderFrameView(array, c.validLength, 1024).timeAxis(), c.timeAxis);
        }
    }
}

TEST(EncoderFrameViewTest, CopiesOneFrameThroughBothStrides) {
    // [1, H, T] with H = 4 and T = 6, so a frame's values are T apart; the destination is an
    // aligned [1, 4, 1] array whose values are 16 apart.
    const auto frames = MultiArray::make({1, 4, 6}, MultiArrayDataType::float32);
    // Each element holds its flat index, so the value for hidden index h and frame t is 6h + t;
    // frame 3 reads 3, 9, 15, 21.
    for (std::size_t i = 0; i < frames->count(); ++i)
        frames->setNumber(i, static_cast<double>(i));
    // Only 5 of the 6 stored frames are valid, so frame 5 is refused below although its memory
    // exists.
    const EncoderFrameView view(frames, 5, 4);
    EXPECT_EQ(view.count(), 5);
    const auto step =
        sonqua::ANEMemoryUtils::createAlignedArray({1, 4, 1}, MultiArrayDataType::float32, true);
    view.copyFrame(3, step->data<float>(), step->strides()[1]);
    EXPECT_EQ(FakeModelBackend::values(*step), (std::vector<double>{3, 9, 15, 21}));

    EXPECT_EQ(asrErrorMessage([&] { view.copyFrame(5, step->data<float>(), 1); }),
              "ASR processing failed: Encoder frame index out of range: 5");
    EXPECT_EQ(asrErrorMessage([&] { view.copyFrame(-1, step->data<float>(), 1); }),
              "ASR processing failed: Encoder frame index out of range: -1");
    // Frame 0 is valid, so the stride alone causes this failure: 2^31 is one more than a signed
    // 32-bit integer can hold.
    EXPECT_EQ(asrErrorMessage([&] { view.copyFrame(0, step->data<float>(), std::size_t{1} << 31); }),
              "ASR processing failed: Destination stride exceeds supported range");

    // [1, T, H] contiguous frames take the block move.
    const auto timeMajor = MultiArray::make({1, 3, 4}, MultiArrayDataType::float32);
    for (std::size_t i = 0; i < timeMajor->count(); ++i)
        timeMajor->setNumber(i, static_cast<double>(i));
    std::vector<float> destination(4);
    // Frame 2 starts at element 2 * 4 = 8, and stride 1 packs its four values side by side.
    EncoderFrameView(timeMajor, 3, 4).copyFrame(2, destination.data(), 1);
    EXPECT_EQ(destination, (std::vector<float>{8, 9, 10, 11}));
}

} // namespace
