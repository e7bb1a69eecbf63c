/*
 * Rewrites the merge list of a tokenizer file in memory and writes the whole document out
 * afterwards. Each problem found in the content is thrown before the write, so the destination is
 * not touched by then.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/TokenizerMergeText.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace {

// A piece a space-joined merge can carry: the joined text must split back into the same two.
bool joinable(const nlohmann::json& piece) {
    // The type test must come first, since get_ref throws on a value that is not a string.
    return piece.is_string() && !piece.get_ref<const std::string&>().empty() &&
           piece.get_ref<const std::string&>().find(' ') == std::string::npos;
}

} // namespace

void TokenizerMergeText::convert(const std::filesystem::path& file,
                                 const std::filesystem::path& destination) {
    const std::string name = file.filename().string();
    const auto fail = [&](const std::string& problem) {
        return AsrModelsError::loadingFailed(fmt::format("Tokenizer {}: {}", name, problem));
    };
    // With exceptions turned off, a syntax error yields a discarded value, which the next test
    // catches.
    nlohmann::json document = nlohmann::json::parse(VocabularyFile::read(file), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        throw fail("not a JSON object");
    }
    const auto model = document.find("model");
    if (model == document.end() || !model->is_object() || !model->contains("merges") ||
        !(*model)["merges"].is_array()) {
        throw fail("no merge list");
    }
    std::size_t index = 0;
    for (nlohmann::json& merge : (*model)["merges"]) {
        if (merge.is_array()) {
            if (merge.size() != 2 || !joinable(merge[0]) || !joinable(merge[1])) {
                throw fail(fmt::format("merge {} is not two pieces without spaces", index));
            }
            // The pair ["a", "b"] becomes "a b". The joined string is complete before it replaces
            // the array it was read from.
            merge = merge[0].get<std::string>() + " " + merge[1].get<std::string>();
        } else if (!merge.is_string()) {
            throw fail(fmt::format("merge {} is neither a pair nor a string", index));
        }
        // Counts from zero, strings included, so an error names the merge's position in the file.
        ++index;
    }
    std::string contents;
    try {
        contents = document.dump();
    } catch (const nlohmann::json::exception&) {
        throw fail("a piece is not UTF-8 text");
    }
    platform::writeFileAtomically(destination, contents);
}

} // namespace sonqua
