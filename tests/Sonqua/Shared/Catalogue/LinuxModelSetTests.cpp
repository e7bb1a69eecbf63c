#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <string>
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

// Every entry makes exactly its repository's required names, each bundle's graph is one of its files, and
// every file lands on a required name or inside a bundle: a name left unmade would only show as a
// missing model after the download, a stray file as bytes fetched for nothing.
TEST(LinuxModelSetTest, EveryEntryMakesItsRepositorysRequiredNames) {
    std::unordered_set<Repo> seen;
    for (const LinuxModelEntry& entry : LinuxModelSet::entries()) {
        SCOPED_TRACE(std::string(entry.repository));
        EXPECT_TRUE(seen.insert(entry.repo).second) << "two entries for one repository";
        EXPECT_FALSE(entry.revision.empty());
        EXPECT_FALSE(entry.licence.empty());
        const std::set<std::string> required = ModelNames::getRequiredModelNames(entry.repo, std::nullopt);
        std::set<std::string> made;
        for (const LinuxModelBundle& bundle : entry.bundles) {
            made.insert(std::string(bundle.name));
            const std::string graph = std::string(bundle.name) + "/" + std::string(bundle.graphFile);
            EXPECT_TRUE(std::ranges::any_of(entry.files, [&](const LinuxModelFile& file) {
                return file.localPath == graph;
            })) << graph;
            EXPECT_EQ(bundle.describe(1000).onnx->graph.path, bundle.graphFile);
        }
        for (const LinuxModelFile& file : entry.files) {
            const std::string local(file.localPath);
            const bool placed =
                required.contains(local) || std::ranges::any_of(made, [&](const std::string& name) {
                    return local.starts_with(name + "/");
                });
            EXPECT_TRUE(placed) << local;
            if (required.contains(local)) {
                made.insert(local);
            }
        }
        EXPECT_EQ(made, required);
    }
}

} // namespace
} // namespace sonqua
