/*
 * Builds a Linux model set entry from a TDT export in either of two weight choices. The int8 lists
 * are the base; for full precision, the files of the replaced bundles are dropped, the larger
 * files are added and the matching bundle descriptions are swapped. Bundles are matched by name,
 * so the replacement lists must use the names of the base list. The vocabulary text is handled
 * apart from the rest and goes last in the file list.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtEntry.h"

#include <algorithm>
#include <string>

#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"

namespace sonqua {

namespace {

// Whether `localPath` lies inside one of the bundles the full-precision weights replace.
bool replacedByFullPrecision(std::string_view localPath, const ParakeetTdtExport::Export& model) {
    // The slash makes the match end at a folder boundary. With "Encoder.mlmodelc" replaced,
    // "Encoder.mlmodelc/encoder-model.int8.onnx" matches, while the preprocessor's graph does not
    // and is kept.
    return std::ranges::any_of(model.fullPrecisionBundles, [localPath](const LinuxModelBundle& bundle) {
        return localPath.starts_with(std::string(bundle.name) + "/");
    });
}

} // namespace

LinuxModelEntry ParakeetTdtEntry::make(const ParakeetTdtExport::Export& model, Weights weights) {
    const bool fullPrecision = weights == Weights::fullPrecision;
    LinuxModelEntry entry{.repo = model.repo,
                          .repository = model.repository,
                          .revision = model.revision,
                          .licence = model.licence,
                          .credit = model.repo == Repo::parakeetV3
                                        ? "Parakeet TDT 0.6B v3 by NVIDIA, ONNX export by istupakov"
                                        : "Parakeet TDT 0.6B v2 by NVIDIA, ONNX export by istupakov",
                          .files = {},
                          .bundles = {},
                          .conversions = {}};
    // The vocabulary text is skipped here because it is added once below, along with its
    // conversion. For v3 in full precision this loop keeps just the preprocessor's graph; three
    // larger files and the vocabulary follow, five files in all.
    for (const LinuxModelFile& file : model.files) {
        if (file.remotePath == ParakeetTdtExport::vocabularyText ||
            (fullPrecision && replacedByFullPrecision(file.localPath, model))) {
            continue;
        }
        entry.files.push_back(file);
    }
    if (fullPrecision) {
        for (const LinuxModelFile& file : model.fullPrecisionFiles) {
            entry.files.push_back(file);
        }
    }
    // Replacing in place keeps the order and number of the bundles. A bundle without a
    // full-precision version, such as the preprocessor or the decoder, stays as it is.
    for (const LinuxModelBundle& bundle : model.bundles) {
        const auto replacement =
            std::ranges::find(model.fullPrecisionBundles, bundle.name, &LinuxModelBundle::name);
        // The end test guards the dereference in the next line: a bundle with no counterpart has
        // nothing to point to.
        const bool replaced = fullPrecision && replacement != model.fullPrecisionBundles.end();
        entry.bundles.push_back(replaced ? *replacement : bundle);
    }
    // The vocabulary text is fetched beside the bundles and kept: the package's file is made from it.
    const auto vocabulary =
        std::ranges::find(model.files, ParakeetTdtExport::vocabularyText, &LinuxModelFile::remotePath);
    // An export that lists no vocabulary text gets neither the download nor the conversion, and
    // the rest of the entry is still built.
    if (vocabulary != model.files.end()) {
        entry.files.push_back(*vocabulary);
        // The token count is captured by value, because the conversion runs after the download,
        // when the reference to the export may no longer be at hand.
        entry.conversions.push_back(
            {.source = vocabulary->localPath,
             .product = model.vocabularyFile,
             .convert = [tokenCount = model.tokenCount](const std::filesystem::path& source,
                                                        const std::filesystem::path& product) {
                 ParakeetVocabularyText::convert(source, tokenCount, product);
             }});
    }
    return entry;
}

} // namespace sonqua
