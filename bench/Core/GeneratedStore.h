#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Store/Store.h"

namespace tamsel::bench {

// A store the size of a long-time user's: 2,000 ready meetings of 100 transcript
// segments each, with notes, plus some dictations. Built once per process in a
// temporary folder, removed at exit.
class GeneratedStore {
public:
    static constexpr int meetingCount = 2000;
    static constexpr int segmentsPerMeeting = 100;
    static constexpr int dictationCount = 500;

    static const GeneratedStore& shared();

    const Store& store() const { return store_; }
    const std::vector<platform::UUID>& meetingIDs() const { return meetingIDs_; }

    // A ready meeting with `segmentsPerMeeting` segments, inserted the way the store's
    // callers add them (one insert, one frame-guarded commit).
    Meeting addMeeting(int number) const;

    ~GeneratedStore();
    GeneratedStore(const GeneratedStore&) = delete;
    GeneratedStore& operator=(const GeneratedStore&) = delete;

private:
    GeneratedStore();

    std::filesystem::path folder_;
    Store store_;
    std::vector<platform::UUID> meetingIDs_;
};

// A deterministic sentence of `words` words from a fixed vocabulary.
std::string sentence(std::uint64_t& seed, int words);

// One channel of a long call, as the transcriber stores it: an 18-word segment every 4 s through
// `callMs` (the others' half a period after the microphone's), each word timed.
std::vector<Segment> callSegments(const Meeting& meeting, Segment::Channel channel, std::int64_t callMs,
                                  std::uint64_t& seed);

} // namespace tamsel::bench
