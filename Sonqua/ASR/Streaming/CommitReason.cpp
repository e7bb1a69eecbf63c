/*
 * Builds each reason through the private constructor, so only a punctuation reason is given a mark
 * and equality tells two marks apart.
 */
#include "Sonqua/ASR/Streaming/CommitReason.h"

namespace sonqua {

CommitReason CommitReason::punctuation(std::string mark) {
    return CommitReason(Kind::punctuation, std::move(mark));
}

CommitReason CommitReason::debounceTimeout() {
    return CommitReason(Kind::debounceTimeout, {});
}

CommitReason CommitReason::manualCommit() {
    return CommitReason(Kind::manualCommit, {});
}

CommitReason CommitReason::endOfUtterance() {
    return CommitReason(Kind::endOfUtterance, {});
}

} // namespace sonqua
