#pragma once

// Model repositories and cache folders of minimal bundles for the model-set tests: every bundle
// loads (its description), none predicts.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

inline const std::string smallVocabulary = R"(["<unk>", "\u2581the", "s"])";

// `name` ("Decoder.mlmodelc") as a loadable compiled bundle in `folder`.
inline std::filesystem::path writeBundle(const std::filesystem::path& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - std::string(".mlmodelc").size());
    return FakeModelBundle()
        .input("x", platform::MultiArrayDataType::float32, {1})
        .output("y", platform::MultiArrayDataType::float32, {1})
        .writeCompiled(folder, stem);
}

// A cache folder holding the bundles and, unless empty, the vocabulary file.
inline void fillFolder(const std::filesystem::path& folder, const std::set<std::string>& bundles,
                       const std::string& vocabularyName, const std::string& vocabulary = smallVocabulary) {
    std::filesystem::create_directories(folder);
    for (const auto& name : bundles)
        writeBundle(folder, name);
    if (!vocabularyName.empty())
        std::ofstream(folder / vocabularyName) << vocabulary;
}

// Serves the bundles and the vocabulary file from `repo` on the hub.
inline void publish(LoopbackHubServer& hub, const std::string& repo, const std::set<std::string>& bundles,
                    const std::string& vocabularyName, const std::string& vocabulary = smallVocabulary) {
    TemporaryDirectory source;
    for (const auto& name : bundles)
        hub.addFolder(repo, name, writeBundle(source.path(), name));
    if (!vocabularyName.empty())
        hub.addFile(repo, vocabularyName, vocabulary);
}

} // namespace tamsel::testing
