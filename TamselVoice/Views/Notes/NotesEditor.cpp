/*
 * A plain-text notes editor that styles its own lines and turns typed list markers into bullets. A
 * user edit arrives through textChanged in userChanged, which converts a marker, restyles the
 * document unless the edit is an undo or redo, and then hands the text to onTextChange. The
 * editor's own edits run with editing_ set, so they do not come back as user edits. While an input
 * method is composing, conversion, styling and text from outside are skipped. Bullets are ordinary
 * text: applyStyle and handleReturn recognise them by the prefix "• " at the start of a line.
 */
#include "TamselVoice/Views/Notes/NotesEditor.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Notes/NotesSpellHighlighter.h"

namespace tamsel::app {
namespace {

const QString editorBulletPrefix = QStringLiteral("• ");

bool editorBlockFormatMatches(const QTextBlockFormat& have, const QTextBlockFormat& want) {
    return have.lineHeight() == want.lineHeight() && have.lineHeightType() == want.lineHeightType() &&
           have.leftMargin() == want.leftMargin() && have.textIndent() == want.textIndent() &&
           have.topMargin() == want.topMargin();
}

bool editorCharFormatMatches(const QTextCharFormat& have, const QTextCharFormat& want) {
    return have.font() == want.font() && have.foreground() == want.foreground() &&
           have.fontLetterSpacing() == want.fontLetterSpacing() &&
           have.fontLetterSpacingType() == want.fontLetterSpacingType();
}

// Whether every character of [from, to) in `block` already has `want`.
bool editorRangeMatches(const QTextBlock& block, int from, int to, const QTextCharFormat& want) {
    // Fragment bounds are turned into offsets within the block. For the range 1 to 2, a fragment 0
    // to 1 ends too early and one from 2 on starts too late, so neither is compared. A range no
    // fragment touches counts as matching.
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        const int start = piece.position() - block.position();
        const int end = start + piece.length();
        if (end <= from || start >= to) {
            continue;
        }
        if (!editorCharFormatMatches(piece.charFormat(), want)) {
            return false;
        }
    }
    return true;
}

} // namespace

NotesEditor::NotesEditor(Typography typography, QWidget* parent)
    : QTextEdit(parent), typography_(typography), placeholder_(new QLabel(this)) {
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setFont(typographyFont(typography_));
    // The caret is painted in the accent colour below; the text edit has no caret colour of its own.
    setCursorWidth(0);
    highlighter_ = new NotesSpellHighlighter(document());

    placeholder_->setWordWrap(true);
    placeholder_->setFont(typographyFont(typography_));
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setTextFormat(Qt::PlainText);

    QObject::connect(this, &QTextEdit::textChanged, this, [this] {
        if (!editing_) {
            userChanged();
        }
    });
    applyEnabled();
    refreshAppearance();
    updatePlaceholder();
}

NotesEditor::~NotesEditor() = default;

QFont NotesEditor::typographyFont(Typography typography) {
    return Fonts::system(typography == Typography::page ? 17 : 14.5);
}

double NotesEditor::lineHeight(Typography typography) {
    return typography == Typography::page ? 28 : 23;
}

double NotesEditor::bulletIndent(Typography typography) {
    return typography == Typography::page ? 22 : 11;
}

// What the fixed line height adds to the font's own: with a natural height of 20.4, the page's 28
// leaves 7.6. layoutPlaceholder uses it as the top offset, rounded to 8.
double NotesEditor::leading(Typography typography) {
    const QFontMetricsF metrics(typographyFont(typography));
    return lineHeight(typography) - (metrics.ascent() + metrics.descent() + metrics.leading());
}

QColor NotesEditor::color(const ThemeColor& themeColor) const {
    return themeColor.resolve(ThemeEnvironment::appearance(this));
}

void NotesEditor::setBoundText(const QString& text) {
    // Replacing the text would break off a composition. Equal text, such as the host handing back
    // what onTextChange reported, must not reset the caret and the undo history.
    if (composing_ || toPlainText() == text) {
        return;
    }
    editing_ = true;
    setPlainText(text);
    applyStyle(false);
    // Replaced from outside: nothing before it can be undone.
    document()->clearUndoRedoStacks();
    editing_ = false;
    updatePlaceholder();
}

void NotesEditor::setPlaceholder(const QString& placeholder) {
    if (placeholder_->text() != placeholder) {
        placeholder_->setText(placeholder);
        layoutPlaceholder();
    }
    updatePlaceholder();
}

QString NotesEditor::placeholder() const {
    return placeholder_->text();
}

bool NotesEditor::placeholderShown() const {
    return !placeholder_->isHidden();
}

void NotesEditor::refreshAppearance() {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    if (scheme_ == appearance || composing_) {
        return;
    }
    // Set before setPalette, whose palette change event leads back here through changeEvent; the
    // early return then ends the second call.
    scheme_ = appearance;
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color(Palette::t1));
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    QTextCharFormat typing;
    typing.setFont(typographyFont(typography_));
    typing.setForeground(color(Palette::t1));
    setCurrentCharFormat(typing);
    editing_ = true;
    applyStyle(true);
    editing_ = false;
    QPalette placeholderColors = placeholder_->palette();
    placeholderColors.setColor(QPalette::WindowText, color(Palette::t3));
    placeholder_->setPalette(placeholderColors);
}

void NotesEditor::userChanged() {
    // A new edit empties the redo history; a change that leaves some is an undo or redo, which brings its
    // own text and styles back and must not be converted again.
    const bool undoing = document()->availableRedoSteps() > 0;
    if (!composing_ && !undoing) {
        editing_ = true;
        convertTypedBulletMarker();
        applyStyle(true);
        editing_ = false;
    }
    if (onTextChange) {
        QString text = toPlainText();
        if (composing_) {
            // The document does not yet contain the text being composed, so it is put in at the
            // caret: "ab" with the caret at 1 and "x" in composition reports "axb".
            text.insert(std::min<int>(textCursor().position(), text.size()), preedit_);
        }
        onTextChange(text);
    }
    updatePlaceholder();
}

// Brings each block to the look its text calls for, and touches only what differs. joinPrevious
// folds the changes into the edit before, so one undo takes back typing and styling together.
void NotesEditor::applyStyle(bool joinPrevious) {
    const QFont textFont = typographyFont(typography_);
    const double indent = bulletIndent(typography_);
    const double bulletWidth = QFontMetricsF(textFont).horizontalAdvance(editorBulletPrefix);

    QTextCharFormat plain;
    plain.setFont(textFont);
    plain.setForeground(color(Palette::t1));
    QTextCharFormat marker = plain;
    marker.setForeground(color(Palette::t3));
    // Widens the space after the bullet by what the prefix lacks: if "• " measures 10 and the
    // indent is 22, the spacing adds 12 and the text starts at 22.
    QTextCharFormat kern = plain;
    QFont kerned = textFont;
    // The text after "• " starts at the hanging indent, where wrapped lines continue.
    kerned.setLetterSpacing(QFont::AbsoluteSpacing, indent - bulletWidth);
    kern.setFont(kerned);

    QTextCursor batch(document());
    // Opened at the first real change, so a pass that finds everything in place leaves no edit
    // block behind.
    bool open = false;
    const auto openBatch = [&] {
        if (!open) {
            joinPrevious ? batch.joinPreviousEditBlock() : batch.beginEditBlock();
            open = true;
        }
    };
    const auto style = [&](const QTextBlock& block, int from, int to, const QTextCharFormat& format) {
        if (from >= to || editorRangeMatches(block, from, to, format)) {
            return;
        }
        openBatch();
        QTextCursor range(document());
        range.setPosition(block.position() + from);
        range.setPosition(block.position() + to, QTextCursor::KeepAnchor);
        range.setCharFormat(format);
    };

    bool afterList = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const bool bullet = block.text().startsWith(editorBulletPrefix);
        QTextBlockFormat paragraph;
        paragraph.setLineHeight(lineHeight(typography_), QTextBlockFormat::FixedHeight);
        paragraph.setLeftMargin(bullet ? indent : 0);
        // The negative text indent pulls the first line back to 0, so the bullet hangs at the edge
        // while wrapped lines stay at the margin.
        paragraph.setTextIndent(bullet ? -indent : 0);
        // On the page, the first line after a list gets a gap of 14; a further bullet or the next
        // plain line gets none.
        paragraph.setTopMargin(typography_ == Typography::page && afterList && !bullet ? 14 : 0);
        if (!editorBlockFormatMatches(block.blockFormat(), paragraph)) {
            openBatch();
            QTextCursor cursor(block);
            cursor.setBlockFormat(paragraph);
        }
        // length() counts the block separator too, and the formats cover only the text before it.
        // An empty line gives 0, and style does nothing.
        const int length = block.length() - 1;
        if (bullet) {
            style(block, 0, 1, marker);
            style(block, 1, 2, kern);
            style(block, 2, length, plain);
        } else {
            style(block, 0, length, plain);
        }
        afterList = bullet;
    }
    if (open) {
        batch.endEditBlock();
    }
}

void NotesEditor::convertTypedBulletMarker() {
    const int position = std::min(textCursor().selectionStart(), document()->characterCount() - 1);
    const QTextBlock block = document()->findBlock(position);
    const QString line = block.text();
    // Only a line that is exactly the marker converts, so "- milk" pasted whole stays as it is.
    if (isReadOnly() || (line != QStringLiteral("- ") && line != QStringLiteral("* "))) {
        return;
    }
    QTextCursor marker(block);
    marker.setPosition(block.position() + 1, QTextCursor::KeepAnchor);
    marker.insertText(QStringLiteral("•"));
}

// Returns true when the key is used up, also on a read-only bullet line, and false to leave a line
// without a bullet to the default handling.
bool NotesEditor::handleReturn() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = document()->findBlock(cursor.selectionStart());
    const QString line = block.text();
    if (!line.startsWith(editorBulletPrefix)) {
        return false;
    }
    if (isReadOnly()) {
        return true;
    }
    if (line == editorBulletPrefix) {
        // An empty bullet ends the list: the bullet goes, the caret stays on the now empty line.
        QTextCursor bullet(block);
        bullet.setPosition(block.position() + 2, QTextCursor::KeepAnchor);
        bullet.removeSelectedText();
        setTextCursor(bullet);
    } else {
        // Replaces a selection, or splits the line at the caret: Return in the middle of "•
        // foobar" gives "• foo" and "• bar". The local cursor is a copy, so it has to be set back
        // to move the visible caret.
        cursor.insertText(QStringLiteral("\n") + editorBulletPrefix);
        setTextCursor(cursor);
    }
    return true;
}

void NotesEditor::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (isReturn && !(event->modifiers() & chords)) {
        if (handleReturn()) {
            event->accept();
            return;
        }
        // Every line break starts a new line of the notes, never a soft break inside one.
        QKeyEvent plainReturn(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                              event->text());
        QTextEdit::keyPressEvent(&plainReturn);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NotesEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Set before the base class call, which can insert committed text and so run userChanged,
    // where these two decide whether the text is converted and what is reported.
    composing_ = !event->preeditString().isEmpty();
    preedit_ = event->preeditString();
    QTextEdit::inputMethodEvent(event);
    if (composing_) {
        userChanged();
    }
}

void NotesEditor::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!hasFocus() || !isEnabled() || isReadOnly()) {
        return;
    }
    QPainter painter(viewport());
    // Takes the place of the caret hidden by the zero cursor width, 2 wide at the position and
    // height Qt reports.
    const QRect caret = cursorRect();
    painter.fillRect(QRectF(caret.left(), caret.top(), 2, caret.height()), color(Palette::orange));
}

void NotesEditor::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        applyEnabled();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
               event->type() == QEvent::DynamicPropertyChange) {
        refreshAppearance();
    }
}

void NotesEditor::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    layoutPlaceholder();
}

void NotesEditor::applyEnabled() {
    const bool enabled = isEnabled();
    // setReadOnly picks interaction flags of its own, mouse selection included when read-only, so
    // the explicit flags have to come after it.
    setReadOnly(!enabled);
    setTextInteractionFlags(enabled ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void NotesEditor::updatePlaceholder() {
    // During composition the document can still be empty while the composed text is on screen, and
    // the placeholder would lie over it.
    placeholder_->setVisible(document()->isEmpty() && !composing_);
}

void NotesEditor::layoutPlaceholder() {
    const int width = std::max(0, viewport()->width());
    const int top = static_cast<int>(std::lround(leading(typography_)));
    placeholder_->setGeometry(0, top, width, placeholder_->heightForWidth(width));
}

} // namespace tamsel::app
