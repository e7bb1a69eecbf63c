/*
 * Tests passing one model's output to the next as a named input without copying the array. Each
 * chain call looks up an output by name and offers the same array under a new name, optionally
 * next to extra features, while the batch call pairs two lists by position. The tests compare
 * pointers, because equal contents would not prove that the array is shared.
 */
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Sonqua/Shared/ML/ZeroCopyFeatureProvider.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::ZeroCopyDiarizerFeatureProvider;
using sonqua::ZeroCopyFeatureProvider;

// Returns a new array on each call, so two results never compare equal as pointers.
std::shared_ptr<MultiArray> array() {
    return MultiArray::make({1, 4}, MultiArrayDataType::float32);
}

TEST(ZeroCopyFeatureProviderTest, ChainsOneOutputUnderANewNameWithoutCopying) {
    auto embeddings = array();
    DictionaryFeatureProvider outputs(
        {{"encoder_output", FeatureValue(embeddings)}, {"other", FeatureValue(array())}});

    auto chained = ZeroCopyFeatureProvider::chain(outputs, "encoder_output", "encoder");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), std::set<std::string>{"encoder"});
    // The same pointer, not an equal copy: later writes to `embeddings` would show in the next
    // model's input.
    EXPECT_EQ(chained->multiArray("encoder"), embeddings);
    // Only the new name is visible; the old one and the other outputs are not carried over.
    EXPECT_FALSE(chained->featureValue("encoder_output"));
    // A missing output gives an empty result, not an exception, so callers must test it before
    // use.
    EXPECT_FALSE(ZeroCopyFeatureProvider::chain(outputs, "missing", "encoder"));
}

TEST(ZeroCopyFeatureProviderTest, DiarizerChainAddsTheValueToTheExtraFeatures) {
    auto segments = array();
    auto stale = array();
    auto mask = array();
    DictionaryFeatureProvider outputs({{"segments", FeatureValue(segments)}});
    // The extra features already contain "input". The chained output has to win over that entry,
    // otherwise the next model would run on the stale array.
    auto chained = ZeroCopyDiarizerFeatureProvider::chain(
        outputs, "segments", "input", {{"input", FeatureValue(stale)}, {"mask", FeatureValue(mask)}});
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), (std::set<std::string>{"input", "mask"}));
    EXPECT_EQ(chained->multiArray("input"), segments);
    EXPECT_EQ(chained->multiArray("mask"), mask);
    EXPECT_FALSE(ZeroCopyDiarizerFeatureProvider::chain(outputs, "missing", "input"));
}

TEST(ZeroCopyFeatureProviderTest, BatchPairsWaveformsAndMasksUpToTheShorterList) {
    const std::vector<std::shared_ptr<MultiArray>> waveforms{array(), array(), array()};
    const std::vector<std::shared_ptr<MultiArray>> masks{array(), array()};
    auto batch = ZeroCopyDiarizerFeatureProvider::batchProvider(waveforms, masks);
    // Three waveforms and two masks give two pairs; the third waveform is dropped without an
    // error.
    ASSERT_EQ(batch.size(), 2u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(batch[i].featureNames(), (std::set<std::string>{"mask", "waveform"}));
        // Pairs keep the order of the lists, so result i belongs to waveform i.
        EXPECT_EQ(batch[i].multiArray("waveform"), waveforms[i]);
        EXPECT_EQ(batch[i].multiArray("mask"), masks[i]);
    }
    // With no waveforms there is nothing to pair, even though masks are given.
    EXPECT_TRUE(ZeroCopyDiarizerFeatureProvider::batchProvider({}, masks).empty());
}

} // namespace
