#pragma once

#include <filesystem>
#include <optional>

namespace tamsel::testing {

// The real Parakeet TDT 0.6B v3 recognizer as the package's model folder (its bundles and vocabulary
// file), for the tests and benchmarks of real speech. The public ONNX export is fetched by name through
// the package's download stack. Where the hub does not serve it but serves the network's published
// weights, those are fetched by name instead and tests/fixtures/onnx/convert_parakeet_tdt.py writes the
// export's graphs from them (full precision, with the export's ports), so that the same loaders run.
// Everything is kept between runs in the folder TAMSEL_TEST_MODEL_CACHE names (the user's cache unless CI
// sets it); tests run at once share one fetch.
//
// Returns the folder AsrModelsLoader::loadLocal takes, or nothing after printing the one line
// "skipped: <repository> is not reachable from this machine", when neither is served. Anything else
// that fails throws.
std::optional<std::filesystem::path> realParakeetV3();

// What realParakeetV3() printed when it returned nothing.
inline constexpr const char* realParakeetV3Repository = "istupakov/parakeet-tdt-0.6b-v3-onnx";

// The real Parakeet CTC 0.6B keyword model of vocabulary boosting the same way: the folder CtcModels loads
// (its two bundles, "vocab.json" and "tokenizer.json"), the export's own files by name or, where the hub
// refuses them, tests/fixtures/onnx/convert_parakeet_ctc.py's from NVIDIA's weights, kept under
// "parakeet-ctc-0.6b-converted" in the same cache. The folder ends in the variant's cache folder name.
std::optional<std::filesystem::path> realParakeetCtc();

inline constexpr const char* realParakeetCtcRepository = "istupakov/parakeet-ctc-0.6b-onnx";

} // namespace tamsel::testing
