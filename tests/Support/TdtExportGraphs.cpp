/*
 * Prepares model files for recognizer tests: graphs from a Python script, a matching vocabulary,
 * and a bundle around one graph.
 */
#include "tests/Support/TdtExportGraphs.h"

#include <string>

#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

bool makeTdtExportGraphs(const fs::path& folder, std::size_t tokenCount) {
    return runToSuccess({"/usr/bin/python3", onnxFixtureScript("make_tdt_graphs.py").string(),
                         folder.string(), std::to_string(tokenCount)});
}

// With 4 tokens and the single piece "a", the lines are "a 0", "▁t1 1", "▁t2 2" and "<blk> 3".
// Pieces beyond the last id before the blank are ignored.
std::string tdtVocabularyText(std::size_t tokenCount, const std::vector<std::string>& pieces) {
    std::string text;
    for (std::size_t id = 0; id + 1 < tokenCount; ++id) {
        text += (id < pieces.size() ? pieces[id] : "\u2581t" + std::to_string(id)) + " " +
                std::to_string(id) + "\n";
    }
    text += "<blk> " + std::to_string(tokenCount - 1) + "\n";
    return text;
}

// The manifest must have its onnx part set, as the graph's file name comes from it.
fs::path writeGraphBundle(platform::ModelManifest manifest, const fs::path& graph, const fs::path& bundle) {
    manifest.writeBundle(bundle);
    fs::copy_file(graph, bundle / manifest.onnx->graph.path, fs::copy_options::overwrite_existing);
    return bundle;
}

} // namespace tamsel::testing
