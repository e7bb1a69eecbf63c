/*
 * Checks the one-line description of the host, the parsers of the system files it draws on, and
 * the reporter that logs it once. Formatting is tested on a made-up host so that the expected text
 * is fixed, and the parsers on literal file contents. Only the test of the running machine and the
 * reporter test use real values, so the first matches a pattern and the second compares with a
 * fresh summary.
 */
#include "Sonqua/Shared/Runtime/SystemInfo.h"

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/Runtime/HostFiles.h"
#include "Sonqua/Shared/Runtime/SystemInfoReporter.h"

namespace {

using sonqua::HostFiles;
using sonqua::SystemInfo;

// The ull suffix makes the product 64-bit from the first factor on; 16 * GiB would not fit in 32
// bits.
constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

SystemInfo::Host host() {
    SystemInfo::Host host;
    host.operatingSystemVersion = "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)";
    host.architecture = "x86_64";
    host.cpuBrand = "AMD Ryzen 7 5800X 8-Core Processor";
    host.machineModel = "MS-7C91";
    // Differs from the total below, so that swapped counts would show up in cores=15/16.
    host.activeProcessorCount = 15;
    host.processorCount = 16;
    host.physicalMemory = 16 * GiB;
    return host;
}

TEST(SystemInfoTest, TheHostLine) {
    EXPECT_EQ(
        SystemInfo::summary(host()),
        "Linux Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), arch=x86_64, chip=AMD Ryzen 7 5800X "
        "8-Core Processor, cores=15/16, mem=16 GB, rosetta=false");

    // The chip name falls back in steps: the CPU brand, then the machine model, then the fixed
    // word UnknownChip. The same host loses one source after the other to reach each step.
    SystemInfo::Host noBrand = host();
    noBrand.cpuBrand.reset();
    noBrand.isTranslated = true;
    const std::string line = SystemInfo::summary(noBrand);
    EXPECT_NE(line.find(", chip=MS-7C91, "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(", rosetta=true")) << line;

    noBrand.machineModel.reset();
    EXPECT_NE(SystemInfo::summary(noBrand).find(", chip=UnknownChip, "), std::string::npos);
}

TEST(SystemInfoTest, MemoryInBinaryUnits) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Units step by 1024, and the precision depends on the unit: 1536 bytes are 1.5 KB but print
    // as the whole number 2 KB, whereas 1536 MB print as 1.5 GB. Gigabytes keep up to two decimals
    // without trailing zeros, hence 16.63 GB next to plain 16 GB. Zero has a wording of its own.
    const std::vector<Case> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {512, "512 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {512 * 1024 * 1024ull, "512 MB"},
        {1536 * 1024 * 1024ull, "1.5 GB"},
        {16 * GiB, "16 GB"},
        {16 * GiB + GiB * 63 / 100, "16.63 GB"},
        {2048 * GiB, "2 TB"},
    };
    for (const Case& c : cases) {
        SystemInfo::Host h = host();
        h.physicalMemory = c.bytes;
        const std::string line = SystemInfo::summary(h);
        // The separators on both sides pin the whole value; a bare "2 KB" would also be found
        // inside "512 KB".
        EXPECT_NE(line.find(std::string(", mem=") + c.text + ", "), std::string::npos) << line;
    }
}

TEST(SystemInfoTest, ThisHost) {
    const std::string line = SystemInfo::summary();
    EXPECT_TRUE(
        std::regex_match(line, std::regex("Linux .+, arch=\\S+, chip=.+, cores=\\d+/\\d+, mem=\\S+ \\S+, "
                                          "rosetta=false")))
        << line;
    // Read the current size before the peak. The peak is a high-water mark, so memory allocated
    // between the two calls can only raise it; in the other order, growth could push the current
    // size above a peak already read.
    const auto current = SystemInfo::currentResidentMemoryBytes();
    const auto peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(current && peak);
    EXPECT_GT(*current, 0u);
    EXPECT_GE(*peak, *current);
}

TEST(SystemInfoTest, ReadersOfTheHostFiles) {
    const std::string cpuinfo = "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X\n"
                                "processor\t: 1\nmodel name\t: second\n";
    // Each processor repeats the key, and the first occurrence wins.
    EXPECT_EQ(HostFiles::cpuModelName(cpuinfo), "AMD Ryzen 7 5800X");
    EXPECT_EQ(HostFiles::cpuModelName("processor : 0\nHardware : BCM2835\n"), std::nullopt);

    // PRETTY_NAME is preferred to NAME even when it comes later. Without it, NAME and VERSION are
    // joined, with either kind of quote removed; an ID alone is not enough.
    EXPECT_EQ(HostFiles::operatingSystemName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                             "(bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(HostFiles::operatingSystemName("NAME=Fedora\nVERSION='39 (Workstation)'\n"),
              "Fedora 39 (Workstation)");
    EXPECT_EQ(HostFiles::operatingSystemName("ID=alpine\n"), std::nullopt);

    const std::string status = "Name:\tsonqua_tests\nVmHWM:\t  20480 kB\nVmRSS:\t   10240 kB\n";
    // The kernel's kB means 1024 bytes, so 10240 kB is 10485760 bytes. Another unit or a missing
    // key gives no value, not zero.
    EXPECT_EQ(HostFiles::statusBytes(status, "VmRSS"), 10240u * 1024);
    EXPECT_EQ(HostFiles::statusBytes(status, "VmHWM"), 20480u * 1024);
    EXPECT_EQ(HostFiles::statusBytes(status, "VmSwap"), std::nullopt);
    EXPECT_EQ(HostFiles::statusBytes("VmRSS:\t10 pages\n", "VmRSS"), std::nullopt);
    EXPECT_EQ(HostFiles::read("/nonexistent/file"), std::nullopt);

    // Device-tree values end in a zero byte, firmware values in a line feed.
    EXPECT_EQ(HostFiles::cleaned(std::string("Raspberry Pi 5\0junk", 19)), "Raspberry Pi 5");
    EXPECT_EQ(HostFiles::cleaned(" MS-7C91\n"), "MS-7C91");
    // A lead byte without its continuation becomes U+FFFD, so the result is valid UTF-8.
    EXPECT_EQ(HostFiles::cleaned("Caf\xC3"), "Caf\xEF\xBF\xBD");
    EXPECT_EQ(HostFiles::cleaned(" \n"), std::nullopt);
}

TEST(SystemInfoReporterTest, ConcurrentFirstCallsLogOneLine) {
    platform::LogCapture capture;
    sonqua::SystemInfoReporter reporter;
    const sonqua::AppLogger logger("SystemInfoReporterTest");
    {
        // The inner scope joins all eight threads when the vector is destroyed, so the ninth call
        // and the reading of the capture come after every concurrent call has returned.
        std::vector<std::jthread> threads;
        for (int index = 0; index < 8; ++index)
            threads.emplace_back([&] { reporter.logOnce(logger); });
    }
    reporter.logOnce(logger);
    std::vector<std::string> lines;
    for (const auto& entry : capture.entries()) {
        // The capture may hold lines from other loggers; the category singles out this test's own.
        if (entry.category == "SystemInfoReporterTest")
            lines.push_back(entry.message);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front(), "Host environment: " + SystemInfo::summary());
}

} // namespace
