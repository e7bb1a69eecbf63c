#pragma once

#include <QSyntaxHighlighter>

namespace tamsel::app {

// Underlines the words the English spelling dictionary does not know; the text itself is not touched,
// so spelling marks never reach the undo history.
class NotesSpellHighlighter : public QSyntaxHighlighter {
public:
    explicit NotesSpellHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    // Highlights the whole text again once the dictionary, read off the main thread, is there.
    void rehighlightWhenLoaded();

    bool awaitingDictionary_ = false;
};

} // namespace tamsel::app
