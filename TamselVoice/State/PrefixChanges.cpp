/*
 * Finds how much of a list's start survived since a change by taking the smallest kept count
 * recorded after it.
 */
#include "TamselVoice/State/PrefixChanges.h"

#include <algorithm>

namespace tamsel::app {

void PrefixChanges::record(std::size_t kept) {
    ++version_;
    keptByChange_.push_back(kept);
    if (keptByChange_.size() > rememberedChanges) {
        keptByChange_.pop_front();
    }
}

std::size_t PrefixChanges::keptSince(std::uint64_t version, std::size_t size) const {
    // The first test must come first, as the unsigned subtraction would wrap for a later version.
    if (version > version_ || version_ - version > keptByChange_.size()) {
        return 0;
    }
    // With 10, 4 and 7 kept at versions 1 to 3, keptSince(1, 9) is min(9, 4, 7) = 4.
    std::size_t kept = size;
    // The changes after `version` are the last `version_ - version` remembered.
    for (auto change = keptByChange_.end() - std::ptrdiff_t(version_ - version);
         change != keptByChange_.end(); ++change) {
        kept = std::min(kept, *change);
    }
    return kept;
}

} // namespace tamsel::app
