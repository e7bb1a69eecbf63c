#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tamsel::bench {

// One case of the memory benchmark in a process of its own, so that what one case leaves allocated
// (the runtime's arenas, the allocator's free lists) never shows in another's peak: the program runs
// itself with the case's arguments, and the copy loads the recognizer, recognizes the case's samples
// (none: load only) and prints its peak resident memory.
class PeakMemoryChild {
public:
    struct Peak {
        // The kernel's high-water mark of the process's resident set (VmHWM), in bytes.
        std::uint64_t residentBytes = 0;
        // What was resident once the work was done (VmRSS).
        std::uint64_t residentAfterBytes = 0;
        // What stayed resident after the earlier pass, when there was one.
        std::uint64_t residentAfterEarlierBytes = 0;
        // What the last pass recognized.
        std::string text;
    };

    // Runs the case in a copy of this program: the recognizer from `modelFolder`, `samples` (a raw
    // float32 file, or nothing) recognized `passes` times. With `earlier`, the copy first recognizes that
    // file once, as a long-lived process did before, and the peak is the one of the passes after it alone.
    // Nothing when the copy failed; `failure` says why.
    static std::optional<Peak> measure(const std::filesystem::path& modelFolder,
                                       const std::optional<std::filesystem::path>& samples, int passes,
                                       std::string& failure,
                                       const std::optional<std::filesystem::path>& earlier = std::nullopt);

    // In the copy: does the case the arguments name and returns the exit status; nothing when the
    // arguments name no case.
    static std::optional<int> runIfAsked(int argc, char** argv);
};

} // namespace tamsel::bench
