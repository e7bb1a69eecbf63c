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

fs::path writeGraphBundle(platform::ModelManifest manifest, const fs::path& graph, const fs::path& bundle) {
    manifest.writeBundle(bundle);
    fs::copy_file(graph, bundle / manifest.onnx->graph.path, fs::copy_options::overwrite_existing);
    return bundle;
}

} // namespace tamsel::testing
