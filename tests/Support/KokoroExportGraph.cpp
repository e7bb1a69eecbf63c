/*
 * Builds a small Kokoro model folder for tests by running a Python script for the graph and then
 * writing the bundle, vocabulary and voice around it. The graph must exist before the repository
 * is written.
 */
#include "tests/Support/KokoroExportGraph.h"

#include <string>

#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

bool makeKokoroExportGraph(const fs::path& folder) {
    return runToSuccess(
        {"/usr/bin/python3", onnxFixtureScript("make_kokoro_graph.py").string(), folder.string()});
}

fs::path writeSingleGraphRepository(const fs::path& folder, const fs::path& graph) {
    namespace names = sonqua::ModelNames::KokoroAne;
    // The manifest is built from the graph's size on disk, so a missing graph throws here, before
    // the vocabulary and voice are written.
    const fs::path bundle = writeGraphBundle(sonqua::KokoroOnnxExport::bundleManifest(fs::file_size(graph)),
                                             graph, folder / std::string(names::singleGraph));
    writeFile(folder / std::string(names::vocab), ScriptedKokoroModels::vocabJSON());
    writeFile(folder / std::string(names::defaultVoiceFile), ScriptedKokoroModels::voicePack().binaryData());
    return bundle;
}

} // namespace tamsel::testing
