#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/Support/ChildProcess.h"

namespace tamsel::testing {

// A real file system of a few hundred kilobytes, for what a full disk does to the program: a tmpfs that
// the test mounts on a folder of its own, fills to the last byte and empties again.
//
// Mounting needs a mount namespace of the test's own, so that nothing of the machine's changes and the
// mount goes with the process whatever happens. The test's program runs that one test again under
// unshare(1): as the root of a new user namespace where the machine allows that, or as the real root.
// A test starts with
//
//     if (!SmallFilesystem::insideNamespace()) {
//         return SmallFilesystem::runCurrentTestInNamespace();
//     }
//
// which, outside, runs the test again inside and passes or fails with it, or skips, saying why, where
// no namespace can be made.
class SmallFilesystem {
public:
    // Whether this process is the run that a namespace was made for.
    static bool insideNamespace();
    // Runs the current test in a mount namespace of its own and reports its outcome as this test's.
    static void runCurrentTestInNamespace();

    // Mounts a tmpfs of `bytes` on `folder`, made when missing. Inside the namespace only.
    SmallFilesystem(std::filesystem::path folder, std::uintmax_t bytes);
    // Unmounts it, with what it holds.
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Takes every free byte with a file of its own: the next write that needs room fails with ENOSPC.
    void fill();
    // Gives back what fill() took.
    void empty();
    std::uintmax_t freeBytes() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path filler_;
};

} // namespace tamsel::testing
