#include "TamselVoice/Views/Notes/NotesSpellHighlighter.h"

#include <chrono>
#include <string>

#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTimer>

#include "Platform/Text/HunspellSpellChecker.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

// How often a highlighter looks whether the dictionary has been read.
constexpr std::chrono::milliseconds dictionaryPoll = 100ms;

} // namespace

// Sets the process's one checker reading its dictionary, off the main thread, as soon as an editor is made.
NotesSpellHighlighter::NotesSpellHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    platform::HunspellSpellChecker::shared();
}

void NotesSpellHighlighter::rehighlightWhenLoaded() {
    if (awaitingDictionary_) {
        return;
    }
    awaitingDictionary_ = true;
    QTimer::singleShot(dictionaryPoll, this, [this] {
        awaitingDictionary_ = false;
        if (platform::HunspellSpellChecker::shared().isLoaded()) {
            rehighlight();
        } else {
            rehighlightWhenLoaded();
        }
    });
}

void NotesSpellHighlighter::highlightBlock(const QString& text) {
    const platform::HunspellSpellChecker& checker = platform::HunspellSpellChecker::shared();
    if (!checker.isLoaded()) {
        rehighlightWhenLoaded();
        return;
    }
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
