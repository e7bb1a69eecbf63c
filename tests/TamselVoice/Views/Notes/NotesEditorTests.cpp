// The notes editor offscreen: bullets typed and continued by Return, the line styles, the undo history,
// input-method compositions, the placeholder and the disabled state.
#include <memory>

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Drives a real NotesEditor with synthetic key and input-method events and checks two results: the
// text in the document and the text reported through onTextChange. A test calls start() first,
// because editor_ is null until then; start() may be called again to begin a new case with a new
// editor. Reported texts collect in bound_, which start() does not clear, so the tests look at its
// last entry. setBoundText plays the part of the owner pushing text in, and the keys play the
// user.
class NotesEditorTest : public ::testing::Test {
protected:
    NotesEditorTest() { testing::ensureOffscreenApplication(); }

    // An editor with `text`, the caret at `caret` (the end when negative), its binding recorded.
    void start(const QString& text, int caret = -1,
               NotesEditor::Typography typography = NotesEditor::Typography::companion) {
        // A new editor each time, so no undo history, composition or caret carries over from an
        // earlier case.
        editor_ = std::make_unique<NotesEditor>(typography);
        editor_->resize(320, 400);
        editor_->onTextChange = [this](const QString& written) { bound_.push_back(written); };
        editor_->setBoundText(text);
        QTextCursor cursor = editor_->textCursor();
        // Cursor positions and QString sizes both count UTF-16 units, so size() is the position
        // after the last character. A bullet counts as one.
        cursor.setPosition(caret < 0 ? static_cast<int>(text.size()) : caret);
        editor_->setTextCursor(cursor);
    }
    QString text() const { return editor_->toPlainText(); }
    int caret() const { return editor_->textCursor().position(); }

    std::unique_ptr<NotesEditor> editor_;
    QStringList bound_;
};

TEST_F(NotesEditorTest, ReturnContinuesAndEndsABulletList) {
    start(QStringLiteral("• milk"));
    QTest::keyClick(editor_.get(), Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("• milk\n• "));
    // Six units of "• milk", one line break and two for the new marker: 6 + 1 + 2 = 9.
    EXPECT_EQ(caret(), 9);
    EXPECT_EQ(bound_.back(), QStringLiteral("• milk\n• "));
    // The second Return falls on a bullet with no text, so it takes the marker away instead of
    // adding a line. What remains is 6 + 1 = 7 units, with the caret at the end.
    QTest::keyClick(editor_.get(), Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("• milk\n"));
    EXPECT_EQ(caret(), 7);
}

TEST_F(NotesEditorTest, ReturnInsideOrBeforeABulletAndOnOtherLines) {
    struct ReturnCase {
        QString text;
        int caret;
        QString expected;
    };
    // At 2 the caret stands just after the marker, so "milk" moves down behind a new one. At 0 the
    // break and the new marker go in ahead of the old marker, which leaves two on the second line.
    // Numbered and plain lines get a bare line break.
    const ReturnCase cases[] = {
        {QStringLiteral("• milk"), 2, QStringLiteral("• \n• milk")},
        {QStringLiteral("• milk"), 0, QStringLiteral("\n• • milk")},
        {QStringLiteral("1. item"), 7, QStringLiteral("1. item\n")},
        {QStringLiteral("plain"), 5, QStringLiteral("plain\n")},
    };
    for (const ReturnCase& item : cases) {
        start(item.text, item.caret);
        QTest::keyClick(editor_.get(), Qt::Key_Return);
        EXPECT_EQ(text(), item.expected) << item.text.toStdString();
    }
}

TEST_F(NotesEditorTest, TypedMarkerBecomesABulletOnlyInItsOrder) {
    start(QString());
    QTest::keyClicks(editor_.get(), QStringLiteral("- "));
    EXPECT_EQ(text(), QStringLiteral("• "));
    QTest::keyClicks(editor_.get(), QStringLiteral("milk"));
    EXPECT_EQ(bound_.back(), QStringLiteral("• milk"));

    // Position 2 is the empty middle line, after "a" and two breaks. The asterisk works like the
    // hyphen, and the neighbouring lines stay as they are.
    start(QStringLiteral("a\n\nb"), 2);
    QTest::keyClicks(editor_.get(), QStringLiteral("* "));
    EXPECT_EQ(text(), QStringLiteral("a\n• \nb"));

    start(QString());
    // The same two characters the other way round: the space comes first, so no marker is
    // complete.
    QTest::keyClicks(editor_.get(), QStringLiteral(" -"));
    EXPECT_EQ(text(), QStringLiteral(" -"));
    // The space completes "- " here too, but "x" already follows on the line, so the hyphen stays.
    start(QStringLiteral("-x"), 1);
    QTest::keyClicks(editor_.get(), QStringLiteral(" "));
    EXPECT_EQ(text(), QStringLiteral("- x"));
}

TEST_F(NotesEditorTest, TypedBulletIsOneUndoableStep) {
    start(QString());
    QTest::keyClicks(editor_.get(), QStringLiteral("- "));
    ASSERT_EQ(text(), QStringLiteral("• "));
    // Undo takes back the conversion alone and leaves the typed characters, so a user who wanted a
    // literal hyphen can have it.
    editor_->undo();
    EXPECT_EQ(text(), QStringLiteral("- "));
    editor_->redo();
    EXPECT_EQ(text(), QStringLiteral("• "));
}

TEST_F(NotesEditorTest, PageTypographySpacesAPlainLineAfterAList) {
    const QString notes = QStringLiteral("A\n• one\n• two\nB");
    start(notes, -1, NotesEditor::Typography::page);
    const QTextDocument* document = editor_->document();
    // Blocks count from 0, so 3 is "B", the plain line right after the list. "A" is plain too but
    // follows no list, and the loop below expects no margin there.
    EXPECT_EQ(document->findBlockByNumber(3).blockFormat().topMargin(), 14);
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(document->findBlockByNumber(line).blockFormat().topMargin(), 0) << line;
    }
    const QTextBlockFormat bullet = document->findBlockByNumber(1).blockFormat();
    // A hanging indent: the first line starts at 22 - 22 = 0, where the marker stands, and wrapped
    // lines start at 22, under the text.
    EXPECT_EQ(bullet.leftMargin(), 22);
    EXPECT_EQ(bullet.textIndent(), -22);
    EXPECT_EQ(bullet.lineHeight(), 28);
    // blockFormat() reports the height type as an int, hence the cast. A fixed height keeps a line
    // at 28 whatever the font asks for.
    EXPECT_EQ(bullet.lineHeightType(), int(QTextBlockFormat::FixedHeight));

    // The same notes in the other typography: no gap after the list and a narrower indent.
    start(notes, -1, NotesEditor::Typography::companion);
    EXPECT_EQ(editor_->document()->findBlockByNumber(3).blockFormat().topMargin(), 0);
    EXPECT_EQ(editor_->document()->findBlockByNumber(1).blockFormat().leftMargin(), 11);
}

TEST_F(NotesEditorTest, TextFromOutsideEmptiesTheUndoHistory) {
    start(QString());
    QTest::keyClicks(editor_.get(), QStringLiteral("typed"));
    // Without history to lose, the check after setBoundText would prove nothing.
    ASSERT_TRUE(editor_->document()->isUndoAvailable());
    editor_->setBoundText(QStringLiteral("other meeting"));
    EXPECT_FALSE(editor_->document()->isUndoAvailable());
    // With the history gone this does nothing; otherwise undo could bring one meeting's text into
    // another's notes.
    editor_->undo();
    EXPECT_EQ(text(), QStringLiteral("other meeting"));
}

TEST_F(NotesEditorTest, CompositionReachesTheBindingButConvertsNothing) {
    start(QString());
    // A preedit string is shown at the caret but is not part of the document. That is why the
    // binding reports "- " while toPlainText() stays empty further down.
    QInputMethodEvent composing(QStringLiteral("- "), {});
    QApplication::sendEvent(editor_.get(), &composing);
    EXPECT_TRUE(editor_->composing());
    EXPECT_EQ(bound_.back(), QStringLiteral("- "));
    // The caller's update does not replace the text while composing.
    editor_->setBoundText(QStringLiteral("from outside"));
    EXPECT_EQ(text(), QString());

    // An event with an empty preedit ends the composition, and its commit string enters the
    // document. Only then does the marker turn into a bullet, and the binding receives the
    // converted text.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("- "));
    QApplication::sendEvent(editor_.get(), &committed);
    EXPECT_FALSE(editor_->composing());
    EXPECT_EQ(text(), QStringLiteral("• "));
    EXPECT_EQ(bound_.back(), QStringLiteral("• "));
}

TEST_F(NotesEditorTest, OneSpaceHidesThePlaceholder) {
    start(QString());
    editor_->setPlaceholder(QStringLiteral("Start writing…"));
    EXPECT_TRUE(editor_->placeholderShown());
    // A space is content, so the placeholder must not depend on trimmed text.
    QTest::keyClick(editor_.get(), Qt::Key_Space);
    EXPECT_FALSE(editor_->placeholderShown());
}

TEST_F(NotesEditorTest, DisabledEditorTakesNoFocusNorTyping) {
    start(QStringLiteral("kept"));
    // Disabling alone has to bring about both the lost focus policy and the read-only state; the
    // test sets neither.
    editor_->setEnabled(false);
    EXPECT_EQ(editor_->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(editor_->isReadOnly());
    QTest::keyClicks(editor_.get(), QStringLiteral("x"));
    EXPECT_EQ(text(), QStringLiteral("kept"));
}

TEST_F(NotesEditorTest, LeadingIsTheLineHeightBeyondTheFontsOwn) {
    struct TypographyCase {
        NotesEditor::Typography typography;
        double fontSize;
        double lineHeight;
    };
    for (const TypographyCase& item : {TypographyCase{NotesEditor::Typography::page, 17, 28},
                                       TypographyCase{NotesEditor::Typography::companion, 14.5, 23}}) {
        // The font's own size is checked first, because the natural height below is measured at
        // item.fontSize and would otherwise describe another font.
        const QFont font = NotesEditor::typographyFont(item.typography);
        EXPECT_DOUBLE_EQ(Fonts::pixelSize(font), item.fontSize);
        EXPECT_DOUBLE_EQ(NotesEditor::lineHeight(item.typography), item.lineHeight);
        // The natural line height of the system font at that size, as the font reports it.
        const QFontMetricsF metrics(Fonts::system(item.fontSize));
        // What is left of the line height once ascent, descent and the font's own leading are
        // taken off. If a font reported 20 in total at size 17, the page's leading would be 28 -
        // 20 = 8.
        EXPECT_DOUBLE_EQ(NotesEditor::leading(item.typography),
                         item.lineHeight - (metrics.ascent() + metrics.descent() + metrics.leading()))
            << item.fontSize;
    }
}

} // namespace
} // namespace tamsel::app
