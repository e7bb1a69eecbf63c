/*
 * Checks which encoder bundle the locator returns when a folder holds a package, a compiled
 * bundle, both or neither. Each test works in its own temporary folder, fills it through
 * encoderBundle(), calls locate() with both file names and compares the returned path. The
 * captured log is the evidence for what happened on the way: a compile leaves a line, a bundle
 * that was already there leaves none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronModelBundleLocator.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ReadOnlyFolder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using sonqua::NemotronModelBundleLocator;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;

// Carries the same name that each RecognizerLog below is opened with. If the two differ, the
// expected lines are not found in the log.
const sonqua::AppLogger locatorLogger("NemotronMultilingualStreaming");
const char* const compileLine = "Compiling encoder.mlpackage to .mlmodelc (first run only)...";

// Builds a small model description that each test writes out as a package or a compiled bundle.
// The output name "encoded" matters, because the first test looks it up after loading the compiled
// result.
tamsel::testing::FakeModelBundle encoderBundle() {
    tamsel::testing::FakeModelBundle bundle;
    bundle.input("mel", platform::MultiArrayDataType::float32, {1, 8, 4});
    bundle.output("encoded", platform::MultiArrayDataType::float32, {1, 4, 2});
    return bundle;
}

TEST(NemotronModelBundleLocator, CompilesAPackageOnceAndKeepsItBesideThePackage) {
    RecognizerLog log("NemotronMultilingualStreaming");
    tamsel::testing::TemporaryDirectory folder;
    encoderBundle().writePackage(folder.path(), "encoder");
    const auto first = NemotronModelBundleLocator::locate(folder.path(), "encoder.mlmodelc",
                                                          "encoder.mlpackage", locatorLogger);
    EXPECT_EQ(first, folder.path() / "encoder.mlmodelc");
    // Loading the returned path shows that a usable model lies there, not just a folder of the
    // right name.
    EXPECT_EQ(platform::Model::load(first)->modelDescription().outputDescriptionsByName.count("encoded"), 1u);
    EXPECT_EQ(log.messages(), std::vector<std::string>{compileLine});
    const auto second = NemotronModelBundleLocator::locate(folder.path(), "encoder.mlmodelc",
                                                           "encoder.mlpackage", locatorLogger);
    EXPECT_EQ(second, first);
    // The count is still one after the second call, so that call found the bundle kept by the
    // first and did not compile again.
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(NemotronModelBundleLocator, ACompiledBundleWinsAndAFolderWithNeitherFails) {
    RecognizerLog log("NemotronMultilingualStreaming");
    tamsel::testing::TemporaryDirectory folder;
    // With neither bundle present the error names both candidates and the folder, so the user can
    // see what was looked for and where.
    EXPECT_EQ(asrErrorMessage([&] {
                  NemotronModelBundleLocator::locate(folder.path(), "encoder.mlmodelc", "encoder.mlpackage",
                                                     locatorLogger);
              }),
              "ASR processing failed: Could not find encoder.mlmodelc or encoder.mlpackage in " +
                  folder.path().string());
    encoderBundle().writeCompiled(folder.path(), "encoder");
    encoderBundle().writePackage(folder.path(), "encoder");
    EXPECT_EQ(NemotronModelBundleLocator::locate(folder.path(), "encoder.mlmodelc", "encoder.mlpackage",
                                                 locatorLogger),
              folder.path() / "encoder.mlmodelc");
    // Covers both calls above: the failed lookup logs nothing, and the compiled bundle is returned
    // without compiling the package beside it.
    EXPECT_TRUE(log.messages().empty());
}

TEST(NemotronModelBundleLocator, AReadOnlyFolderUsesTheTemporaryCompile) {
    RecognizerLog log("NemotronMultilingualStreaming");
    tamsel::testing::TemporaryDirectory folder;
    encoderBundle().writePackage(folder.path(), "encoder");
    // The package has to be written before the folder turns read-only. Being declared after the
    // folder, this object is also destroyed before it.
    tamsel::testing::ReadOnlyFolder readOnly(folder.path());
    // Where the folder cannot be made read-only, the fallback would not be exercised, so the test
    // is skipped with the reason.
    if (!readOnly.made()) {
        GTEST_SKIP() << readOnly.whyNot();
    }
    const auto location = NemotronModelBundleLocator::locate(folder.path(), "encoder.mlmodelc",
                                                             "encoder.mlpackage", locatorLogger);
    EXPECT_NE(location.parent_path(), folder.path());
    EXPECT_EQ(location.extension(), ".mlmodelc");
    EXPECT_TRUE(platform::Model::load(location));
    // Stops the test on a mismatch, because the lines below index the second message.
    ASSERT_EQ(log.messages().size(), 2u);
    // rfind with position 0 matches only at the start, so this is a prefix test. The text between
    // the prefix and the closing bracket varies with the system and is left unchecked.
    EXPECT_EQ(log.messages()[1].rfind("Could not cache compiled model next to .mlpackage (", 0), 0u)
        << log.messages()[1];
    EXPECT_TRUE(log.messages()[1].ends_with("); using temp path."));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "encoder.mlmodelc"));
    // The temporary compile lies outside the test's own folder, so the folder's cleanup would not
    // reach it.
    std::filesystem::remove_all(location.parent_path());
}

} // namespace
