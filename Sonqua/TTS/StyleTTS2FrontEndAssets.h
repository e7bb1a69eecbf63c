#pragma once

#include <filesystem>
#include <optional>

#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// The English front-end files that StyleTTS2 and Murrel share, put in the local cache when missing: the
// grapheme-to-phoneme model of the Kokoro repository and its pronunciation lexicon. Presence is a plain
// file-name test; with everything present nothing touches the network. Calls block.
class StyleTTS2FrontEndAssets {
public:
    StyleTTS2FrontEndAssets() = delete;

    static constexpr const char* lexiconFileName = "us_lexicon_cache.json";

    // The TTS cache folder's "Models", made when missing; the file system's errors are thrown.
    static std::filesystem::path defaultCacheRoot();

    // "G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc" and "g2p_vocab.json" in `directory` (else the default
    // root) + "kokoro", the set downloaded when any is missing. Throws StyleTTS2Error downloadFailed
    // "kokoro G2P assets: <reason>".
    static void ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                                const DownloadProgressHandler& progressHandler = {});

    // The folder holding the lexicon, always the default root + "kokoro", fetched there when missing.
    // Throws StyleTTS2Error downloadFailed "us_lexicon_cache.json: <reason>" (nothing is left at the
    // destination) and the file system's errors.
    static std::filesystem::path ensureLexiconCache();
};

} // namespace sonqua
