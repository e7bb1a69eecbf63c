/*
 * Tests which files of a language pack a download leaves out, given the bundles that fp16 on gpu
 * requires. The same required set goes into shouldSkipAsset with one path after another, and the
 * answer is compared with the expected flag.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsPackAssetFilter.h"

namespace sonqua {
namespace {

TEST(PocketTtsPackAssetFilterTest, GpuHalfPrecisionPackKeepsItsOwnBundlesConstantsAndVoices) {
    // This set decides which bundles are the pack's own: it makes flowlm_step stay and
    // flowlm_stepv2 go.
    const std::set<std::string> required =
        ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    struct Case {
        const char* path;
        bool skipped;
    };
    // Kept paths come first, skipped ones after. The doubled slash must not hide constants_bin,
    // and the last case shows that a folder named constants is skipped even inside a required
    // bundle.
    const Case cases[] = {
        {"v2.1/english/cond_prefill.mlmodelc/model.mil", false},
        {"v2.1/english/flowlm_step.mlmodelc/weights/weight.bin", false},
        {"v2.1/english/flow_decoder_fused.mlmodelc/coremldata.bin", false},
        {"v2.1/english/mimi_decoder.mlmodelc/model.mil", false},
        {"v2.1/english/constants_bin/bos_emb.bin", false},
        {"v2.1/english/constants_bin/tokenizer.model", false},
        {"v2.1/english/constants_bin/alba.safetensors", false},
        {"v2.1/english//constants_bin/bos_before_voice.bin", false},
        {"v2.1/english/flowlm_stepv2.mlmodelc/model.mil", true}, // the other precision
        {"v2.1/english/cond_prefill_ane.mlmodelc/model.mil", true},
        {"v2.1/english/pocket_state.mlmodelc/model.mil", true},
        {"v2.1/english/mimi_encoderv3.mlmodelc/model.mil", true},
        {"v2.1/english/flowlm_step.mlpackage", true},
        {"v2.1/english/flowlm_step.mlpackage/Manifest.json", true},
        {"v2.1/english/verify.wav", true},
        {"v2.1/english/constants_bin/.DS_Store", true},
        {"v2.1/english/constants/bos_emb.npy", true},
        {"v2.1/english/mimi_decoder.mlmodelc/constants/table.bin", true},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(PocketTtsPackAssetFilter::shouldSkipAsset(item.path, required), item.skipped) << item.path;
    }
}

} // namespace
} // namespace sonqua
