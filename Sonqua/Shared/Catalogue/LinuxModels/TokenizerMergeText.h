#pragma once

#include <filesystem>

namespace sonqua {

// A BPE tokenizer.json of the newer layout, each merge a two-element array of pieces, rewritten in the
// layout the CTC tokenizer reads: each merge one string, the two pieces joined by a space. A merge that
// already is a string stays as it is. The file is downloaded, so its size and every merge are checked.
struct TokenizerMergeText {
    TokenizerMergeText() = delete;

    // Writes `destination` whole (replacing it), so a failed conversion leaves nothing there. Throws
    // AsrModelsError.loadingFailed naming the file for text that is not JSON, a model without a merge
    // list, or a merge that is not two pieces without spaces; platform::FileError when the file cannot
    // be read or is too large.
    static void convert(const std::filesystem::path& file, const std::filesystem::path& destination);
};

} // namespace sonqua
