#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Places one published variant of the multilingual model (a language group and a chunk length) in the
// model cache and returns its folder, models root / "nemotron-multilingual" / "<group>/<chunk>ms".
struct NemotronMultilingualVariantDownload {
    // The files without which a variant folder counts as not downloaded.
    static const std::set<std::string>& requiredFiles();

    // "latin" for codes starting (case-insensitively) with en, es, fr, it, pt or de; "multilingual"
    // for every other code, the empty one included.
    static std::string languageDirectory(std::string_view languageCode);
    // "latin/1120ms".
    static std::string variantSubPath(std::string_view languageCode, std::int64_t chunkMs);

    // A cached variant (every required file complete) is used as it is, unless its tokenizer maps a
    // second id to the blank token: that file is set aside and fetched again, and put back when the
    // fetch fails. Otherwise every file of the variant but the uncompiled packages is fetched from the
    // hub, completing what an interrupted download left. The models root is `to`, or Application
    // Support/Sonqua/Models. Throws the hub's and the file system's errors unchanged.
    static std::filesystem::path download(std::string_view languageCode, std::int64_t chunkMs,
                                          const std::optional<std::filesystem::path>& to = std::nullopt,
                                          const DownloadProgressHandler& progressHandler = {});

    // Whether the tokenizer, an object of texts, maps "<blank>" to a decimal id other than the blank id
    // of the metadata. False whenever either file cannot be read or is not of that form.
    static bool tokenizerHasCorruptBlankEntry(const std::filesystem::path& tokenizerPath,
                                              const std::filesystem::path& metadataPath);
};

} // namespace sonqua
