/*
 * Prepares ONNX graphs for tests in three ways: running Python scripts that generate them, looking
 * up files already fetched into the build folder, and wrapping a Silero VAD graph in a model
 * bundle with its mapping.
 */
#include "tests/Support/OnnxFixtures.h"

#include <cstdlib>

#include "Platform/Foundation/Bundle.h"
#include "Platform/ML/OnnxGraphMapping.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

// Without the variable the path is relative, so the tests must then run from the folder that holds
// tests/fixtures.
fs::path onnxFixtureScript(const std::string& name) {
    const char* fixtures = std::getenv("TAMSEL_FIXTURES");
    return fs::path(fixtures != nullptr ? fixtures : "tests/fixtures") / "onnx" / name;
}

bool makeOnnxTestGraphs(const fs::path& folder) {
    // Debian's interpreter, where python3-onnx is installed, whatever python3 comes first on PATH.
    return runToSuccess({"/usr/bin/python3", onnxFixtureScript("make_graphs.py").string(), folder.string()});
}

bool makeDiarizerExportGraphs(const fs::path& folder) {
    return runToSuccess(
        {"/usr/bin/python3", onnxFixtureScript("make_diarizer_graphs.py").string(), folder.string()});
}

// For a program at /build/tests/app, two steps up give /build, so "x" is sought at /build/onnx/x.
std::optional<fs::path> fetchedOnnxFixture(const std::string& name) {
    // The build's onnx/ folder sits beside the folder of every test program.
    const fs::path found = platform::executablePath().parent_path().parent_path() / "onnx" / name;
    // With an error code, a failed lookup counts as absent instead of throwing.
    std::error_code error;
    if (!fs::exists(found, error)) {
        return std::nullopt;
    }
    return found;
}

fs::path writeSileroVadBundle(const fs::path& folder, const fs::path& graph) {
    platform::onnx::OnnxGraphMapping mapping;
    // The name here must match the one the graph is copied under below, and the size is read from
    // the actual file.
    mapping.graph = {"silero_vad.onnx", fs::file_size(graph)};
    mapping.states["state"] = {"state", "stateN", std::nullopt};
    // The empty shape makes the sample rate a scalar.
    mapping.constants["sr"] = {platform::onnx::ElementType::int64, {}, {16000}};
    const fs::path bundle = FakeModelBundle()
                                .input("input", platform::MultiArrayDataType::float32, {1, 64 + 512})
                                .output("output", platform::MultiArrayDataType::float32, {1, 1})
                                .state("state", platform::MultiArrayDataType::float32, {2, 1, 128})
                                .onnx(mapping)
                                .writeCompiled(folder, "SileroVad");
    fs::copy_file(graph, bundle / "silero_vad.onnx", fs::copy_options::overwrite_existing);
    return bundle;
}

} // namespace tamsel::testing
