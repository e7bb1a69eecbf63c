/*
 * Runs a test a second time inside its own mount namespace, where it can mount a size-limited
 * tmpfs and fill it until writes fail. The outer process first probes whether such a mount works,
 * then starts its own executable under unshare with an environment variable set. That variable is
 * how the inner process knows to go on with the test body instead of starting yet another run.
 * There, the constructor mounts, fill() and empty() may alternate, and the destructor unmounts.
 */
#include "tests/Support/SmallFilesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

namespace {

constexpr const char* insideVariable = "TAMSEL_TEST_MOUNT_NAMESPACE";
constexpr const char* unshareProgram = "/usr/bin/unshare";

// unshare(1)'s options for a mount namespace: the real root needs no user namespace, anyone else does.
std::vector<std::string> namespaceOptions() {
    if (::geteuid() == 0) {
        return {"--mount"};
    }
    return {"--user", "--map-root-user", "--mount"};
}

// Why no namespace with a tmpfs in it can be made here; empty when one can.
std::string whyNoNamespace() {
    if (::access(unshareProgram, X_OK) != 0) {
        return std::string(unshareProgram) + " is missing";
    }
    // The trial mount lands on a throwaway folder and lives in the namespace of the probing
    // process, so it ends with that process.
    const TemporaryDirectory probe;
    std::vector<std::string> arguments = namespaceOptions();
    for (const char* word : {"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs"}) {
        arguments.emplace_back(word);
    }
    arguments.push_back(probe.path().string());
    const ProcessResult probed = runProcess(unshareProgram, arguments, {});
    if (probed.status != 0) {
        return "cannot mount a tmpfs in a mount namespace of the test's own: " + probed.error;
    }
    return {};
}

} // namespace

bool SmallFilesystem::insideNamespace() {
    const char* inside = std::getenv(insideVariable);
    return inside != nullptr && std::strcmp(inside, "1") == 0;
}

void SmallFilesystem::runCurrentTestInNamespace() {
    const std::string whyNot = whyNoNamespace();
    if (!whyNot.empty()) {
        // GTEST_SKIP returns from this function only, so the calling test must return right after
        // it.
        GTEST_SKIP() << whyNot;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> arguments = namespaceOptions();
    arguments.push_back(platform::executablePath().string());
    // The filter is the exact "Suite.Name" of the running test, so the inner process runs this one
    // alone.
    arguments.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    const ProcessResult run = runProcess(unshareProgram, arguments, {{insideVariable, "1"}});
    // A filter that matched nothing would pass too.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output << run.error;
    EXPECT_EQ(run.status, 0) << run.output << run.error;
}

SmallFilesystem::SmallFilesystem(std::filesystem::path folder, std::uintmax_t bytes)
    : folder_(std::move(folder)), filler_(folder_ / ".filler") {
    // Throwing before the mount means the destructor never runs, so nothing is unmounted that was
    // not mounted here.
    if (!insideNamespace()) {
        throw std::logic_error("a small file system is mounted only inside a mount namespace of its own");
    }
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        throw std::runtime_error("cannot mount a tmpfs on " + folder_.string() + ": " + std::strerror(errno));
    }
}

// MNT_DETACH takes the mount out of the tree at once, even while a file in it is still open.
SmallFilesystem::~SmallFilesystem() {
    ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFilesystem::fill() {
    // O_APPEND lets a second fill() go on after the bytes of the first instead of overwriting
    // them.
    const int descriptor = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot make " + filler_.string() + ": " + std::strerror(errno));
    }
    // Whole pages first, then single bytes for what is left of the last one.
    static const std::vector<char> page(4096, 'f');
    // Each size is written until a write falls short. The loop of single bytes ends last, so its
    // failure is the one that leaves errno for the check below.
    for (std::size_t size : {page.size(), std::size_t{1}}) {
        while (::write(descriptor, page.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(descriptor);
    if (error != ENOSPC) {
        throw std::runtime_error("filling " + folder_.string() + " stopped with: " + std::strerror(error));
    }
}

// Removing a filler that does not exist is no error, so this may be called before fill() or twice.
void SmallFilesystem::empty() {
    std::filesystem::remove(filler_);
}

std::uintmax_t SmallFilesystem::freeBytes() const {
    return std::filesystem::space(folder_).available;
}

} // namespace tamsel::testing
