#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tamsel::app {

// The numbered changes of a list that mostly grows at its end, each remembering how many of the list's
// first items it kept: a reader that saw the list at one change asks how many of its first items are
// still those, instead of comparing them all. Not shared between threads.
class PrefixChanges {
public:
    // A change that kept the first `kept` items.
    void record(std::size_t kept);
    // The number of the latest change; 0 before the first.
    std::uint64_t version() const { return version_; }
    // How many first items of a list now `size` long are as they were at change `version`: none for a
    // change too long ago or to come.
    std::size_t keptSince(std::uint64_t version, std::size_t size) const;

private:
    // Changes further back are answered with none kept.
    static constexpr std::size_t rememberedChanges = 64;

    std::uint64_t version_ = 0;
    // For each of the latest changes, newest last: how many first items it kept.
    std::deque<std::size_t> keptByChange_;
};

} // namespace tamsel::app
