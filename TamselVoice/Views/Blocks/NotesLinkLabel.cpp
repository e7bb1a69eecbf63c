/*
 * Turns notes runs into rich text for a selectable label and passes clicked links to the installed
 * link opener.
 */
#include "TamselVoice/Views/Blocks/NotesLinkLabel.h"

#include "Platform/Net/LinkOpener.h"
#include "TamselVoice/Views/Design/SpacedText.h"

namespace tamsel::app {

QString NotesLinkLabel::markupOfRuns(const std::vector<NotesRun>& runs, double lineSpacing) {
    QString markup;
    for (const NotesRun& run : runs) {
        // Escaped before any style is wrapped round it: done later, it would turn our own markup
        // into visible text.
        QString piece = QString::fromStdString(run.text).toHtmlEscaped();
        if (run.code) {
            piece = "<code>" + piece + "</code>";
        }
        if (run.emphasis) {
            piece = "<i>" + piece + "</i>";
        }
        if (run.strong) {
            piece = "<b>" + piece + "</b>";
        }
        if (run.strikethrough) {
            piece = "<s>" + piece + "</s>";
        }
        if (run.link) {
            // Outermost, so the whole styled run is clickable. The address is escaped too, since a
            // quote in it would end the attribute.
            piece = "<a href=\"" + QString::fromStdString(*run.link).toHtmlEscaped() + "\">" + piece + "</a>";
        }
        markup += piece;
    }
    return spacedParagraph(markup, lineSpacing);
}

NotesLinkLabel::NotesLinkLabel(const std::vector<NotesRun>& runs, double lineSpacing, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setText(markupOfRuns(runs, lineSpacing));
    setWordWrap(true);
    // Left off so that a click emits linkActivated instead of Qt opening the address itself.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    QObject::connect(this, &QLabel::linkActivated, this, [](const QString& link) {
        platform::LinkOpener::installed()->open(link.toStdString());
    });
}

} // namespace tamsel::app
