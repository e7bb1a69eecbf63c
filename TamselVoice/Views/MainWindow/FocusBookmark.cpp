/*
 * Remembers which widget had the focus in a window, together with its text selection, and can
 * later put that selection back. The constructor records both, and restore() applies them if the
 * widget still qualifies. Selections are a start and a length, which gives line edits and both
 * kinds of text editor one common form.
 */
#include "TamselVoice/Views/MainWindow/FocusBookmark.h"

#include <algorithm>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace tamsel::app {
namespace {

TextSelection bookmarkCursorSelection(const QTextCursor& cursor) {
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void bookmarkSelectInCursor(QTextCursor& cursor, TextSelection selection) {
    // The first call moves anchor and caret together, the second only the caret: location 3 with
    // length 4 selects from 3 to 7.
    cursor.setPosition(selection.location);
    cursor.setPosition(selection.location + selection.length, QTextCursor::KeepAnchor);
}

// Characters of a document without its closing paragraph separator.
int bookmarkDocumentLength(const QTextDocument* document) {
    return std::max(document->characterCount() - 1, 0);
}

} // namespace

FocusBookmark::FocusBookmark(QWidget* window, QWidget* root) {
    QWidget* focus = window != nullptr ? window->focusWidget() : nullptr;
    // A null root accepts focus anywhere in the window; otherwise the widget must be the root or
    // lie inside it. If not, the bookmark stays empty and restore() returns false.
    if (focus == nullptr || (root != nullptr && focus != root && !root->isAncestorOf(focus))) {
        return;
    }
    responder_ = focus;
    selection_ = selectionOf(focus);
}

std::optional<TextSelection> FocusBookmark::selectionOf(const QWidget* widget) {
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        if (field->hasSelectedText()) {
            return TextSelection{field->selectionStart(), field->selectionLength()};
        }
        // With nothing selected, selectionStart() would be -1, so the caret is stored as a
        // selection of length 0.
        return TextSelection{field->cursorPosition(), 0};
    }
    if (const auto* editor = qobject_cast<const QTextEdit*>(widget)) {
        return bookmarkCursorSelection(editor->textCursor());
    }
    if (const auto* editor = qobject_cast<const QPlainTextEdit*>(widget)) {
        return bookmarkCursorSelection(editor->textCursor());
    }
    return std::nullopt;
}

void FocusBookmark::select(QWidget* widget, TextSelection selection) {
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        // The text may have become shorter since the bookmark was taken, so the selection is
        // clipped to its present length.
        const TextSelection fitted = TextSelection::clipped(selection, int(field->text().size()));
        field->setSelection(fitted.location, fitted.length);
        if (fitted.length == 0) {
            field->setCursorPosition(fitted.location);
        }
    } else if (auto* richEditor = qobject_cast<QTextEdit*>(widget)) {
        QTextCursor cursor = richEditor->textCursor();
        bookmarkSelectInCursor(
            cursor, TextSelection::clipped(selection, bookmarkDocumentLength(richEditor->document())));
        richEditor->setTextCursor(cursor);
    } else if (auto* plainEditor = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor cursor = plainEditor->textCursor();
        bookmarkSelectInCursor(
            cursor, TextSelection::clipped(selection, bookmarkDocumentLength(plainEditor->document())));
        plainEditor->setTextCursor(cursor);
    }
}

bool FocusBookmark::restore(QWidget* window, const Admit& admit) const {
    QWidget* widget = responder_.data();
    // The order matters: admit is asked last and so gets only an existing widget that belongs to
    // this window.
    if (widget == nullptr || widget->window() != window || !admit(widget)) {
        return false;
    }
    if (selection_) {
        select(widget, *selection_);
    }
    return true;
}

} // namespace tamsel::app
