// What the command-line tool and a C caller of the text normalization library load: neither
// may pull in the audio, media or desktop libraries that only the app needs.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"

namespace tamsel::cli {
namespace {

// The shared libraries the dynamic loader maps for `program`, by file name.
std::vector<std::string> loadedLibraries(const std::string& program) {
    const testing::ProcessResult result = testing::runProcess("/usr/bin/ldd", {program}, {});
    EXPECT_EQ(result.status, 0) << result.error;
    std::vector<std::string> names;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            names.push_back(name);
        }
    }
    return names;
}

const std::regex appOnlyLibraries(R"(^(libpulse|libav|libsw|libsoxr|libX|libxcb|libQt|libdbus|libcurl).*)");

class LinkedLibrariesTests : public ::testing::TestWithParam<const char*> {};

TEST_P(LinkedLibrariesTests, LoadNoAudioMediaDesktopOrNetworkLibrary) {
    const std::vector<std::string> libraries = loadedLibraries(testing::builtProgram(GetParam()).string());
    ASSERT_FALSE(libraries.empty());
    for (const std::string& library : libraries) {
        EXPECT_FALSE(std::regex_match(library, appOnlyLibraries)) << library;
    }
}

// The tool exports no text normalization function and normalizes no text, so it maps no grammar engine.
TEST(ToolLibrariesTests, TheToolLoadsNoGrammarEngine) {
    for (const std::string& library : loadedLibraries(testing::builtProgram(TAMSEL_EXECUTABLE).string())) {
        EXPECT_FALSE(library.starts_with("libfst")) << library;
    }
}

// Only the app renders markdown; the tool prints it as text.
TEST(ToolLibrariesTests, TheToolLoadsNoMarkdownRenderer) {
    for (const std::string& library : loadedLibraries(testing::builtProgram(TAMSEL_EXECUTABLE).string())) {
        EXPECT_FALSE(library.starts_with("libmd4c")) << library;
    }
}

// The tool takes ICU and SQLite from their archives: binding the shared ones was a tenth of each command.
TEST(ToolLibrariesTests, TheToolMapsNeitherTheSharedIcuNorSqlite) {
    for (const std::string& library : loadedLibraries(testing::builtProgram(TAMSEL_EXECUTABLE).string())) {
        EXPECT_FALSE(library.starts_with("libicu")) << library;
        EXPECT_FALSE(library.starts_with("libsqlite3")) << library;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkedLibrariesTests,
                         ::testing::Values(TAMSEL_EXECUTABLE, TEXTNORM_C_USER),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("tamsel") : std::string("textnormCUser");
                         });

} // namespace
} // namespace tamsel::cli
