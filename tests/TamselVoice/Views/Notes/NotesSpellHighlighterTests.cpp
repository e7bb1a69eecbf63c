// The notes' spelling marks: a misspelled word is underlined once the shared dictionary, read off the
// main thread, is there; known words are left alone.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "Platform/Text/HunspellSpellChecker.h"
#include "TamselVoice/Views/Notes/NotesSpellHighlighter.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// The ranges of the first block that carry the spelling underline, as (start, length).
std::vector<std::pair<int, int>> underlined(const QTextDocument& document) {
    std::vector<std::pair<int, int>> ranges;
    for (const QTextLayout::FormatRange& range : document.firstBlock().layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
            ranges.emplace_back(range.start, range.length);
        }
    }
    return ranges;
}

TEST(NotesSpellHighlighterTest, UnderlinesMisspelledWordsOnceTheSharedDictionaryIsRead) {
    testing::ensureOffscreenApplication();
    if (!platform::HunspellSpellChecker::english()->isAvailable()) {
        GTEST_SKIP() << "no English dictionary installed";
    }
    QTextDocument document(QStringLiteral("the qwzxv plan"));
    NotesSpellHighlighter highlighter(&document);
    const std::vector<std::pair<int, int>> expected{{4, 5}};
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return underlined(document) == expected; },
                                                    std::chrono::seconds(30)));
    EXPECT_TRUE(platform::HunspellSpellChecker::shared().isLoaded());
}

} // namespace
} // namespace tamsel::app
