// A spaced label that draws its own layout paints what QLabel paints, selection included, and selects,
// copies and reads out as QLabel does.
#include "TamselVoice/Views/Design/SpacedTextLabel.h"

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Both labels in each comparison get this one spacing, so a difference in their pictures can't
// come from the line height. A fraction can put a line between two pixels, where both must round
// alike.
constexpr double turnSpacing = 5.5;

// A selectable QLabel given the same text the way every spaced label was.
std::unique_ptr<QLabel> plainLabel(const QString& text, const QFont& font, const QPalette& ink, QSize size) {
    // With a null parent nothing else would delete the label, so the pointer takes ownership at
    // once.
    std::unique_ptr<QLabel> label(spacedTextLabel(text, turnSpacing, nullptr));
    // QLabel centres its text vertically unless told otherwise. In the cases taller than their
    // words that would shift the whole picture against the other label's.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel takes a selection set from code only when its flags let text be selected, so the
    // setSelection calls below depend on this.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(font);
    label->setPalette(ink);
    label->resize(size);
    return label;
}

// Starts from the application's palette, so both labels share its highlight colours and only the
// ink is fixed. The tests call it after the application has been made.
QPalette inked() {
    QPalette ink = QApplication::palette();
    ink.setColor(QPalette::WindowText, QColor(30, 30, 40));
    return ink;
}

// Each case builds a fresh QLabel as the model and puts the same text, font, palette and size into
// the one `kept` label, then compares the pictures exactly. The unselected pictures come first,
// and the selection is cleared at the end of a case so that it can't leak into the next one.
TEST(SpacedTextLabelTests, PaintsWhatQLabelPaintsWithItsSelectionAndAgainAfterItsTextFontOrWidthChange) {
    testing::ensureOffscreenApplication();
    struct Case {
        const char* text;
        double fontSize;
        QSize size;
        // Characters selected from, and how many; none when the length is 0.
        int selectionStart = 0;
        // Both numbers count characters, not UTF-8 bytes. In the Zürich case 8 is the "S" of
        // "São", and the 12 characters from there end with the first of the two in "東京".
        int selectionLength = 0;
    };
    // The texts cover wrapping, runs of spaces and tabs, blank lines, breaks at either end,
    // carriage returns, markup characters and several scripts. In the "<b>" case the selection
    // starts at 5, the "t" of "not", and its ten characters run to the end of "</b>", so the tag
    // must count as ordinary text.
    const Case cases[] = {
        {"Hello everyone", 16, {400, 30}},
        {"we went through the numbers again and agreed to ship the release on Thursday once the review is "
         "done",
         16,
         {240, 140},
         10,
         40},
        {"two  spaces   and\ttabs\tkept", 16, {300, 60}, 3, 6},
        {"a line\nand another\n\nafter a blank one", 16, {300, 120}, 2, 14},
        {"\nafter a break\n", 13, {300, 90}, 0, 5},
        {"carriage\r\n\r\nreturns", 13, {300, 120}, 3, 9},
        {"<b>not bold</b> &amp; not an entity &lt;", 16, {200, 90}, 5, 10},
        {"Zürich, São Paulo, 東京 and Київ", 16, {150, 90}, 8, 12},
        // A word wider than the label runs past its edge, as it does in QLabel.
        {"Supercalifragilisticexpialidociousandthensomemoreletters", 16, {120, 60}, 4, 20},
        {"  leading and trailing  ", 16, {300, 30}, 0, 3},
        {"", 16, {100, 30}},
    };
    SpacedTextLabel kept(turnSpacing);
    kept.setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (const Case& example : cases) {
        const QString text = QString::fromUtf8(example.text);
        // The same checks run for every case, so a failure has to say which text and width it
        // belongs to.
        SCOPED_TRACE(text.toStdString() + " at " + std::to_string(example.size.width()));
        const QFont font = Fonts::system(example.fontSize);
        const std::unique_ptr<QLabel> plain = plainLabel(text, font, inked(), example.size);
        // One label through every case: what it laid out for the last text, font or width is not drawn again.
        kept.setPlainText(text);
        kept.setFont(font);
        kept.setPalette(inked());
        kept.resize(example.size);
        // Two empty pictures would be equal as well, so the model must first be seen to draw
        // something. An empty text has nothing to draw and skips this.
        if (!text.isEmpty()) {
            // QImage counts pictures of different formats as unequal. The blank has to have the
            // format renderedWidget returns, or the check below would pass for an empty picture.
            QImage blank(example.size, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            ASSERT_NE(testing::renderedWidget(*plain), blank) << "the words must show";
        }
        EXPECT_EQ(testing::renderedWidget(kept), testing::renderedWidget(*plain));
        // Trailing spaces leave no ink, so equal pictures don't prove equal texts.
        EXPECT_EQ(testing::shownText(kept), testing::shownText(*plain));
        if (example.selectionLength > 0) {
            plain->setSelection(example.selectionStart, example.selectionLength);
            kept.setSelection(example.selectionStart, example.selectionLength);
            // Stops here if the two selections differ, since comparing their pictures would then
            // tell nothing about the painting.
            ASSERT_EQ(kept.selectedText(), plain->selectedText());
            EXPECT_EQ(testing::renderedWidget(kept), testing::renderedWidget(*plain)) << "selected";
            // A length of 0 clears the selection. `plain` needs no clearing because it goes away
            // with its case.
            kept.setSelection(0, 0);
        }
    }
    // A text set directly, as on any QLabel, is drawn by QLabel.
    kept.setText("plain <b>words</b>");
    // The last case left `kept` with font size 16 and the inked palette, the same as `direct`
    // gets, so only the size is set here.
    kept.resize(300, 40);
    const std::unique_ptr<QLabel> direct = plainLabel(QString(), Fonts::system(16), inked(), {300, 40});
    direct->setText("plain <b>words</b>");
    EXPECT_EQ(testing::renderedWidget(kept), testing::renderedWidget(*direct));
}

// Sends real mouse and key events to a spaced label and a QLabel, each in its own window, and
// compares what they select, paint, copy and report.
TEST(SpacedTextLabelTests, ADragSelectsWordsThatCopyAndAssistiveTechnologyReadThemAsFromQLabel) {
    testing::ensureOffscreenApplication();
    const QString text = "we agreed to ship on Thursday\nonce the review is done";
    SpacedTextLabel label(turnSpacing);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setFont(Fonts::system(16));
    label.setPlainText(text);
    label.resize(400, 80);
    label.show();
    const std::unique_ptr<QLabel> plain = plainLabel(text, Fonts::system(16), label.palette(), {400, 80});
    plain->show();
    // Press on the first line's start, drag to the middle of the second line.
    for (QLabel* target : {static_cast<QLabel*>(&label), plain.get()}) {
        // `label` goes first and `plain` last, which leaves `plain` active for the focused picture
        // taken after the loop.
        target->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(target, 30'000));
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(1, 8));
        QTest::mouseMove(target, QPoint(120, 40));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(120, 40));
    }
    // Without this, two empty selections would pass the comparisons below.
    ASSERT_TRUE(label.hasSelectedText());
    EXPECT_EQ(label.selectedText(), plain->selectedText());
    EXPECT_EQ(label.selectionStart(), plain->selectionStart());
    // Focused, the selection takes the active colours.
    ASSERT_TRUE(QTest::qWaitFor([&plain] { return plain->hasFocus(); }, 30'000));
    // Only one window is active at a time, so this picture is kept before `label` takes the focus
    // from `plain`.
    const QImage plainFocused = testing::renderedWidget(*plain);
    label.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&label, 30'000));
    ASSERT_TRUE(QTest::qWaitFor([&label] { return label.hasFocus(); }, 30'000));
    EXPECT_EQ(testing::renderedWidget(label), plainFocused);
    // Emptied first, so that a copy that does nothing can't pass with text from before.
    QApplication::clipboard()->clear();
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    // Written out to pin the line break as a plain newline. The drag ended inside "review", so its
    // last letter is missing.
    EXPECT_EQ(copied.toStdString(), "we agreed to ship on Thursday\nonce the revie");
    plain->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&plain] { return plain->hasFocus(); }, 30'000));
    // Emptied again, or the text `label` copied would still be there and the check would hold even
    // if `plain` copied nothing.
    QApplication::clipboard()->clear();
    QTest::keyClick(plain.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&label);
    QAccessibleInterface* plainReader = QAccessible::queryAccessibleInterface(plain.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), plainReader->role());
    // The name is the text as typed, with its newline and no markup.
    EXPECT_EQ(reader->text(QAccessible::Name), text);
    EXPECT_EQ(reader->text(QAccessible::Name), plainReader->text(QAccessible::Name));
}

} // namespace
} // namespace tamsel::app
