// The line-limited label: wrapping at words, the last allowed line cut with an ellipsis, the height of
// the lines drawn.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "TamselVoice/Views/Design/LineLimitedLabel.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

TEST(LineLimitedLabelTest, KeepsToItsLinesAndCutsOnlyWhatDoesNotFit) {
    // There is no fixture here, and fonts cannot be measured without the application.
    ensureOffscreenApplication();
    struct Case {
        const char* name;
        const char* text;
        // A limit of 0 means no limit, so eight words at two to a line give four lines and no
        // ellipsis.
        int limit;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"one short line", "Notes ready", 2, 1, false},
        {"exactly two lines", "alpha beta gamma delta", 2, 2, false},
        {"more than two", "alpha beta gamma delta epsilon zeta eta theta", 2, 2, true},
        {"no limit", "alpha beta gamma delta epsilon zeta eta theta", 0, 4, false},
        {"empty", "", 2, 0, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        LineLimitedLabel label(item.limit);
        label.setText(QString::fromUtf8(item.text));
        // Two words to a line.
        const QFontMetricsF metrics(label.font());
        // The width is measured in the label's own font, so the breaks do not depend on which font
        // is installed.
        const double width = metrics.horizontalAdvance("gamma delta") + 4;
        const QStringList lines = label.drawnLines(width);
        EXPECT_EQ(lines.size(), item.lines);
        // The empty text draws no lines, so back() may be called only after the isEmpty check.
        // 0x2026 is the ellipsis.
        EXPECT_EQ(!lines.isEmpty() && lines.back().endsWith(QChar(0x2026)), item.elided);
        // Spacing is rounded up for each line before multiplying: 14.2 at two lines gives 30, not
        // 29. Empty text still takes one line's height.
        EXPECT_EQ(label.heightForWidth(int(width)),
                  int(std::ceil(metrics.lineSpacing())) * std::max<qsizetype>(1, lines.size()));
    }
}

} // namespace
} // namespace tamsel::app::testing
