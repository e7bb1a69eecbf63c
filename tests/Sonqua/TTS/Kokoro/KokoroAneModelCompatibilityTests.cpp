/*
 * Checks how a compiled model folder is judged by the text of its model.mil. The fixture writes
 * programs into named folders under a temporary directory. One test asks about a single folder,
 * the other hands over a parent folder with a set of names and expects back those that lack the
 * marker.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelCompatibility.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

const std::string marker = "[FlexibleShapeInformation =";

class KokoroAneModelCompatibilityTest : public ::testing::Test {
protected:
    std::filesystem::path bundle(const std::string& name, const std::string& program) const {
        const std::filesystem::path folder = folder_.path() / name;
        std::filesystem::create_directories(folder);
        tamsel::testing::writeFile(folder / "model.mil", program);
        return folder;
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(KokoroAneModelCompatibilityTest, OnlyTheExactMarkerAnywhereInTheProgramCounts) {
    // The marker is 27 characters long. After 65526 filler bytes it starts 10 bytes before offset
    // 65536 and ends 17 bytes past it; after 65535 filler bytes just its opening bracket lies
    // before that edge.
    const struct {
        std::string program;
        bool marked;
    } cases[] = {
        {"func main() " + marker + " \"{}\"]", true},
        {marker, true},
        {"func main() [FlexibleShapeInformation= \"{}\"]", false},
        {"func main() [flexibleShapeInformation = \"{}\"]", false},
        {marker.substr(0, marker.size() - 1), false},
        {"", false},
        // Far past the first read, and split across the edge of two reads.
        {std::string(1 << 20, 'x') + marker, true},
        {std::string((1 << 16) - 10, 'x') + marker + "tail", true},
        {std::string((1 << 16) - 1, 'x') + marker, true},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        const std::filesystem::path folder =
            bundle("Case" + std::to_string(index++) + ".mlmodelc", testCase.program);
        // The index has already moved on here, so a failure that prints 1 is about Case0.mlmodelc.
        EXPECT_EQ(KokoroAneModelCompatibility::hasFlexibleShapeMetadata(folder), testCase.marked) << index;
    }
}

TEST_F(KokoroAneModelCompatibilityTest, ListsExistingBundlesWithoutTheMarkerInOrder) {
    bundle("KokoroVocoder.mlmodelc", "old");
    bundle("KokoroAlbert.mlmodelc", marker);
    bundle("KokoroProsody.mlmodelc", "old");
    std::filesystem::create_directories(folder_.path() / "KokoroTail_v2.mlmodelc"); // no program at all
    bundle("Unlisted.mlmodelc", "old");
    // KokoroAlignment.mlmodelc is named but not on disk, so it must not be reported, while the
    // tail folder without a model.mil must be. The set sorts its names, which gives the expected
    // order whatever order the folders were made in.
    const std::set<std::string> names{"KokoroAlbert.mlmodelc", "KokoroAlignment.mlmodelc",
                                      "KokoroProsody.mlmodelc", "KokoroTail_v2.mlmodelc",
                                      "KokoroVocoder.mlmodelc"};
    EXPECT_EQ(KokoroAneModelCompatibility::existingBundlesRequiringMigration(folder_.path(), names),
              (std::vector<std::string>{"KokoroProsody.mlmodelc", "KokoroTail_v2.mlmodelc",
                                        "KokoroVocoder.mlmodelc"}));
    // A parent folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(
        KokoroAneModelCompatibility::existingBundlesRequiringMigration(folder_.path() / "absent", names)
            .empty());
}

} // namespace
} // namespace sonqua
