#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Sonqua/ASR/Canary/CanaryModels.h"
#include "Sonqua/Shared/TokenStreamMerge.h"

namespace sonqua {

// Transcribes 16 kHz mono audio with Canary 1B v2. Audio of up to 15 s is one window; longer audio is
// cut into 15 s windows 3 s apart at their seams, each decoded on its own and their token streams
// joined at their common run. Decoding is greedy: the decoder runs over the whole padded sequence for
// every new token and the projection scores the newest position. Calls are blocking and run one at a
// time; nothing is kept between calls.
class CanaryManager {
public:
    CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt);

    // Downloads when needed and loads the precision's set, with the English transcription prompt.
    static CanaryManager load(CanaryPrecision precision, const DownloadProgressHandler& progressHandler = {},
                              const DownloadContext& context = {});

    // The file converted to 16 kHz mono floats first; the converter's errors pass through.
    std::string transcribe(const std::filesystem::path& audioFile);
    // Throws ASRError.processingFailed for a missing or misshapen model output; the runtime's errors
    // pass through. An error in any window fails the whole call.
    std::string transcribe(std::span<const float> audio);

    static std::vector<int> mergeTokenStreams(const std::vector<int>& prefix, const std::vector<int>& suffix,
                                              std::size_t windowTokens, std::size_t minMatch) {
        return sonqua::mergeTokenStreams(prefix, suffix, windowTokens, minMatch);
    }

    // The decoder's sequence length: the last size it declares for "input_ids", or 128 when it declares
    // none.
    static std::size_t decoderSequenceLength(const platform::Model& decoder);

private:
    // The generated ids of one window of at most 15 s, without the prompt.
    std::vector<int> transcribeWindow(std::span<const float> audio) const;

    std::mutex mutex_;
    const CanaryModels models_;
    const std::vector<std::int32_t> prompt_;
};

} // namespace sonqua
