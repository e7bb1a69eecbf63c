#include "TamselVoice/Views/Notes/NotesSpellHighlighter.h"

#include <memory>
#include <string>

#include <QRegularExpression>
#include <QTextCharFormat>

#include "Platform/Text/HunspellSpellChecker.h"

namespace tamsel::app {
namespace {

// One dictionary for every editor of the process, loaded on first use.
const platform::HunspellSpellChecker& notesSpellChecker() {
    static const std::unique_ptr<platform::HunspellSpellChecker> checker =
        platform::HunspellSpellChecker::english();
    return *checker;
}

} // namespace

NotesSpellHighlighter::NotesSpellHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void NotesSpellHighlighter::highlightBlock(const QString& text) {
    const platform::HunspellSpellChecker& checker = notesSpellChecker();
    if (!checker.isAvailable()) {
        return;
    }
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}']+"));
    QTextCharFormat misspelled;
    misspelled.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelled.setUnderlineColor(Qt::red);
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const std::string candidate = found.captured().toStdString();
        if (checker.firstMisspelledWord(candidate, "en")) {
            setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()),
                      misspelled);
        }
    }
}

} // namespace tamsel::app
