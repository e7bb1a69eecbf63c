#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

TEST(LinuxModelSetTest, StandsInForTheDetectorUnlessTheCatalogueIsSelected) {
    tamsel::testing::ScopedEnvironment environment;
    environment.unset(LinuxModelSet::selectionVariable);
    ASSERT_NE(LinuxModelSet::find(Repo::vad), nullptr);
    EXPECT_EQ(LinuxModelSet::find(Repo::vad)->repository, "onnx-community/silero-vad");
    EXPECT_EQ(LinuxModelSet::find(Repo::vad)->licence, "MIT");
    EXPECT_EQ(LinuxModelSet::find(Repo::fsmnVad), nullptr);

    // Only the exact word switches the set off.
    for (const auto& [value, selected] : std::vector<std::pair<std::string, bool>>{
             {"catalogue", false}, {"linux", true}, {"Catalogue", true}, {"", true}}) {
        environment.set(LinuxModelSet::selectionVariable, value);
        EXPECT_EQ(LinuxModelSet::isSelected(), selected) << value;
        EXPECT_EQ(LinuxModelSet::find(Repo::vad) != nullptr, selected) << value;
    }
}

// Every entry makes exactly its repository's required names (the catalogue's, or those the entry gives in
// their place) and the files it converts, each bundle's graph is one of its files, and every file lands
// on a required name, inside a bundle or in a conversion:
// a name left unmade would only show as a missing model after the download, a stray file as bytes
// fetched for nothing. Both weight settings are checked.
TEST(LinuxModelSetTest, EveryEntryMakesItsRepositorysRequiredNames) {
    tamsel::testing::ScopedEnvironment environment;
    environment.unset(LinuxModelSet::selectionVariable);
    for (const char* weights : {"", "fp32"}) {
        environment.set(LinuxModelSet::weightsVariable, weights);
        std::unordered_set<Repo> seen;
        for (const LinuxModelEntry& entry : LinuxModelSet::entries()) {
            SCOPED_TRACE(std::string(entry.repository) + " " + weights);
            EXPECT_TRUE(seen.insert(entry.repo).second) << "two entries for one repository";
            EXPECT_FALSE(entry.revision.empty());
            EXPECT_FALSE(entry.licence.empty());
            EXPECT_FALSE(entry.credit.empty());
            std::set<std::string> required;
            if (entry.requiredNames.empty()) {
                required = ModelNames::getRequiredModelNames(entry.repo, std::nullopt);
                for (const std::string_view variant : entry.variants) {
                    required.merge(ModelNames::getRequiredModelNames(entry.repo, variant));
                }
            } else {
                required = entry.requiredNames;
            }
            // Names no export stands in for are the folder's to hold, never fetched.
            std::set<std::string> made(entry.withoutExport.begin(), entry.withoutExport.end());
            std::set<std::string> sources;
            for (const LinuxModelConversion& conversion : entry.conversions) {
                made.insert(std::string(conversion.product));
                required.insert(std::string(conversion.product));
                sources.insert(std::string(conversion.source));
                EXPECT_TRUE(conversion.convert);
            }
            for (const LinuxModelBundle& bundle : entry.bundles) {
                made.insert(std::string(bundle.name));
                if (bundle.graphFile.empty()) {
                    // A network run inside another bundle's graph: described, with no graph of its own.
                    EXPECT_FALSE(bundle.describe(0).onnx) << bundle.name;
                    continue;
                }
                const std::string graph = std::string(bundle.name) + "/" + std::string(bundle.graphFile);
                EXPECT_TRUE(std::ranges::any_of(entry.files, [&](const LinuxModelFile& file) {
                    return file.localPath == graph;
                })) << graph;
                EXPECT_EQ(bundle.describe(1000).onnx->graph.path, bundle.graphFile);
            }
            for (const LinuxModelFile& file : entry.files) {
                const std::string local(file.localPath);
                const bool placed = required.contains(local) || sources.erase(local) == 1 ||
                                    std::ranges::any_of(made, [&](const std::string& name) {
                                        return local.starts_with(name + "/");
                                    });
                EXPECT_TRUE(placed) << local;
                if (required.contains(local)) {
                    made.insert(local);
                }
            }
            EXPECT_TRUE(sources.empty()) << "a conversion from no file of the entry";
            EXPECT_EQ(made, required);
        }
    }
}

// The TDT recognizers' int8 graphs by default; "fp32" takes the full-precision encoder with its weights
// file and the full-precision decoder-joint graph instead, never both.
TEST(LinuxModelSetTest, TheWeightsSettingChoosesTheRecognizersGraphs) {
    tamsel::testing::ScopedEnvironment environment;
    environment.unset(LinuxModelSet::selectionVariable);
    const auto remotePaths = [](Repo repo) {
        std::vector<std::string> paths;
        for (const LinuxModelFile& file : LinuxModelSet::find(repo)->files) {
            paths.emplace_back(file.remotePath);
        }
        std::ranges::sort(paths);
        return paths;
    };
    struct WeightsCase {
        const char* value;
        std::vector<std::string> files;
    };
    const std::vector<WeightsCase> cases{
        {"", {"decoder_joint-model.int8.onnx", "encoder-model.int8.onnx", "nemo128.onnx", "vocab.txt"}},
        {"int8", {"decoder_joint-model.int8.onnx", "encoder-model.int8.onnx", "nemo128.onnx", "vocab.txt"}},
        {"FP32", {"decoder_joint-model.int8.onnx", "encoder-model.int8.onnx", "nemo128.onnx", "vocab.txt"}},
        {"fp32",
         {"decoder_joint-model.onnx", "encoder-model.onnx", "encoder-model.onnx.data", "nemo128.onnx",
          "vocab.txt"}},
    };
    for (const WeightsCase& c : cases) {
        environment.set(LinuxModelSet::weightsVariable, c.value);
        for (const Repo repo : {Repo::parakeetV3, Repo::parakeetV2}) {
            SCOPED_TRACE(std::string(c.value) + " " + std::string(repo.name()));
            ASSERT_NE(LinuxModelSet::find(repo), nullptr);
            EXPECT_EQ(remotePaths(repo), c.files);
        }
    }
    environment.unset(LinuxModelSet::weightsVariable);
    EXPECT_EQ(LinuxModelSet::find(Repo::parakeetV3)->repository, "istupakov/parakeet-tdt-0.6b-v3-onnx");
    EXPECT_EQ(LinuxModelSet::find(Repo::parakeetV2)->repository, "istupakov/parakeet-tdt-0.6b-v2-onnx");
    EXPECT_EQ(LinuxModelSet::find(Repo::parakeetV3)->licence, "CC-BY-4.0");
    EXPECT_EQ(LinuxModelSet::find(Repo::parakeetUltra), nullptr);
    EXPECT_EQ(LinuxModelSet::find(Repo::parakeetCtc110m), nullptr);
}

} // namespace
} // namespace sonqua
