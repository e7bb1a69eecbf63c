/*
 * Walks the recorded notices once from first to last, comparing neighbouring fractions as it goes.
 */
#include "tests/Support/ModelDownloadNoticeChecks.h"

#include <gtest/gtest.h>

namespace tamsel::testing {

void expectAFirstDownloadFromNothingToWhole(const std::vector<ModelDownloadNotice>& said) {
    // Three is the fewest that can hold two empty ends and one fraction, and stopping here keeps
    // front() off an empty vector.
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said.front(), ModelDownloadNotice{});
    EXPECT_EQ(said.back(), ModelDownloadNotice{});
    double last = 0;
    for (std::size_t index = 1; index + 1 < said.size(); ++index) {
        ASSERT_TRUE(said[index].downloading) << index;
        EXPECT_GE(*said[index].downloading, last);
        last = *said[index].downloading;
    }
    EXPECT_EQ(last, 1.0);
}

} // namespace tamsel::testing
