// What the app's program maps when it starts: the audio codecs (FFmpeg, about a hundred libraries
// with what they pull in) are opened only when a file is first decoded or encoded, libcurl (with its TLS,
// Kerberos and LDAP libraries) on the first request, OpenBLAS (whose thread pool starts when it is mapped)
// on the first matrix product, and the calendar client libraries of Evolution Data Server (with the mail
// and security libraries they bring) when the calendar is first read, libpulse (with the sound file
// and codec libraries it brings) when the sound server is first asked, OpenFst when text is first
// normalized, libsecret when the credential is first read, Hunspell when the dictionary is first read, and
// GIO (with its mount, block device and SELinux libraries) when the network, the desktop's settings or the
// accessibility bus are first asked.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"

namespace tamsel::app {
namespace {

TEST(StartupLibrariesTests, TheAppMapsNoLibraryOfABackEndOpenedOnFirstUseAtStart) {
    const testing::ProcessResult result =
        testing::runProcess("/usr/bin/ldd", {testing::builtProgram(TAMSEL_VOICE_EXECUTABLE).string()}, {});
    ASSERT_EQ(result.status, 0) << result.error;
    const std::regex laterLibraries(
        R"(^(libavcodec|libavformat|libavutil|libswresample|libcurl|libopenblas|libecal|libedataserver|libcamel|libical|libnss3|libpulse|libsndfile|libfst|libsecret|libhunspell|libgio|libmount|libblkid|libselinux)[-.].*)");
    std::istringstream lines(result.output);
    int libraries = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            ++libraries;
            EXPECT_FALSE(std::regex_match(name, laterLibraries)) << name;
        }
    }
    EXPECT_GT(libraries, 0);
}

} // namespace
} // namespace tamsel::app
