/*
 * Turns notes markdown into a column of read-only labels. The constructor and setMarkdown both end
 * in rebuild, which empties the column, has generatedNotesLines split the text and adds a widget
 * for each heading, bullet or paragraph. The text of all three goes through generatedTextLabel, so
 * they share one label type and one handling of inline markup.
 */
#include "TamselVoice/Views/Notes/GeneratedNotes.h"

#include <variant>

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include "TamselVoice/State/Notes/GeneratedNotesLines.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Blocks/NotesLinkLabel.h"

namespace tamsel::app {
namespace {

QLabel* generatedTextLabel(const std::string& text, const QFont& font, double lineSpacing, QWidget* parent) {
    auto* label = new NotesLinkLabel(generatedNotesRuns(text), lineSpacing, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

GeneratedNotes::GeneratedNotes(const std::string& markdown, bool compact, QWidget* parent)
    : QWidget(parent), markdown_(markdown), compact_(compact) {
    // The column must exist before rebuild, which casts layout() to it unchecked.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    setMaximumWidth(720);
    rebuild();
}

void GeneratedNotes::setMarkdown(const std::string& markdown) {
    // Equal text keeps the labels, and with them a selection the reader has made.
    if (markdown == markdown_) {
        return;
    }
    markdown_ = markdown;
    rebuild();
}

void GeneratedNotes::rebuild() {
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // takeAt gives up ownership of the item, and an item does not own its widget, so both are
    // deleted. Spacing items have no widget; deleting null does nothing.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, Palette::t1.resolve(appearance));
    setPalette(colors);
    const double body = compact_ ? 14.5 : 17;
    const double bodySpacing = compact_ ? 4 : 6;
    constexpr double headingSpacing = 3;
    setFont(Fonts::system(body));

    for (const GeneratedNotesLine& kept : generatedNotesLines(markdown_, compact_)) {
        if (kept.spaceAbove > 0) {
            // Rounds to the nearest pixel, since the cast alone cuts off: 7.6 becomes 8, 7.4
            // becomes 7.
            stack->addSpacing(static_cast<int>(kept.spaceAbove + 0.5));
        }
        if (const auto* heading = std::get_if<NotesLine::Heading>(&kept.line.kind)) {
            const QFont font = heading->level <= 2
                                   ? Fonts::system(compact_ ? 20 : 23, QFont::Normal, Fonts::Design::serif)
                                   : Fonts::system(body, QFont::DemiBold);
            stack->addWidget(generatedTextLabel(heading->text, font, headingSpacing, this));
        } else if (const auto* bullet = std::get_if<NotesLine::Bullet>(&kept.line.kind)) {
            auto* row = new QWidget(this);
            auto* items = new QHBoxLayout(row);
            // Each indent step moves the row 12 to the right, so a bullet at indent 2 starts at
            // 24.
            items->setContentsMargins(static_cast<int>(12 * bullet->indent), 0, 0, 0);
            items->setSpacing(10);
            auto* marker = new QLabel(QString::fromStdString(bullet->marker), row);
            marker->setTextFormat(Qt::PlainText);
            marker->setFont(Fonts::system(body));
            // A minimum, not a fixed width: a marker wider than this pushes its own text to the
            // right instead of being cut.
            marker->setMinimumWidth(bullet->marker == "•" ? 12 : 24);
            marker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QPalette markerColors = marker->palette();
            markerColors.setColor(QPalette::WindowText, Palette::t2.resolve(appearance));
            marker->setPalette(markerColors);
            items->addWidget(marker, 0, Qt::AlignTop);
            items->addWidget(generatedTextLabel(bullet->text, Fonts::system(body), bodySpacing, row), 1);
            stack->addWidget(row);
        } else if (const auto* paragraph = std::get_if<NotesLine::Paragraph>(&kept.line.kind)) {
            stack->addWidget(generatedTextLabel(paragraph->text, Fonts::system(body), bodySpacing, this));
        }
    }
}

} // namespace tamsel::app
