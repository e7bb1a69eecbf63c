/*
 * Checks the indicator section of the problem report through its static hook: without a hook the
 * section is one fixed line, with one it is the rendered text of the evidence that the hook
 * delivers.
 */
#include "TamselVoice/State/ProblemReport.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

TEST(ProblemReportIndicatorTests, TheSectionIsTheEvidenceTextOrUnavailableWithoutAHook) {
    std::optional<std::string> section;
    ProblemReport::setIndicator(nullptr);
    ProblemReport::indicatorSection([&](std::string text) { section = text; });
    EXPECT_EQ(section, "Indicator: unavailable");

    ProblemReport::setIndicator(
        [](std::function<void(IndicatorEvidence)> deliver) { deliver(IndicatorEvidence()); });
    EXPECT_TRUE(ProblemReport::hasIndicator());
    section.reset();
    ProblemReport::indicatorSection([&](std::string text) { section = text; });
    ASSERT_TRUE(section);
    EXPECT_EQ(*section, IndicatorEvidence().rendered());
    EXPECT_EQ(section->rfind("Indicator v1 UTC=", 0), 0u);
    // The hook is static, so it is taken out again before another test in this process uses it.
    ProblemReport::setIndicator(nullptr);
}

} // namespace
} // namespace tamsel::app
