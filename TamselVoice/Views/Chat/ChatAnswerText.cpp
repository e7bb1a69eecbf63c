/*
 * Turns the runs of one answer line into a text document and sizes the widget to that document, so
 * it needs no scroll bars of its own. A chip carries its citation as a link; a click comes back
 * through openLink, which turns the link into an index into the shared citation list. When the
 * width changes, the size hints are asked for again, because the text wraps differently.
 */
#include "TamselVoice/Views/Chat/ChatAnswerText.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

ChatAnswerText::ChatAnswerText(const std::vector<ChatAnswer::Run>& runs,
                               std::shared_ptr<const std::vector<ChatCitation>> citations, bool compact,
                               Cite cite, QWidget* parent)
    : QTextBrowser(parent), citations_(std::move(citations)), cite_(std::move(cite)) {
    setObjectName("chat-answer-text");
    // The answer's links are resolved here alone: neither the browser nor the desktop opens them.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QTextBrowser { background: transparent; }");
    // The size hints report the document's size alone, so a margin here would add empty space
    // around each line.
    document()->setDocumentMargin(0);

    const Appearance appearance = ThemeEnvironment::appearance(parent);
    QTextCharFormat plain;
    plain.setFont(Fonts::system(compact ? 13 : 15));
    plain.setForeground(Palette::t1.resolve(appearance));
    QTextCharFormat chip;
    chip.setFont(Fonts::system(compact ? 10.5 : 12, QFont::Normal, Fonts::Design::monospaced));
    chip.setForeground(Palette::t2.resolve(appearance));
    chip.setBackground(Palette::glass.resolve(appearance));
    chip.setAnchor(true);

    QTextCursor cursor(document());
    for (const ChatAnswer::Run& run : runs) {
        if (run.citation) {
            // Each chip gets its own copy of the format, so one citation's link does not carry
            // over to the next run.
            QTextCharFormat link = chip;
            link.setAnchorHref(QString::fromStdString(ChatAnswer::citationLink(*run.citation)));
            cursor.insertText(QString::fromStdString(run.text), link);
        } else {
            cursor.insertText(QString::fromStdString(run.text), plain);
        }
    }
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

bool ChatAnswerText::openLink(const QUrl& url) {
    // A missing list counts as 0 citations. The lookup below relies on citationIndex giving only
    // indexes under the count passed to it.
    const std::optional<std::size_t> index =
        ChatAnswer::citationIndex(url.toString().toStdString(), citations_ ? citations_->size() : 0);
    if (!index) {
        return false;
    }
    // A known link counts as handled even when no callback is set, so true means that the link
    // matched.
    if (cite_) {
        cite_((*citations_)[*index]);
    }
    return true;
}

int ChatAnswerText::heightForWidth(int width) const {
    // Measures on a copy, since setting a text width on the live document would lay out the shown
    // text again. The copy has no parent and must be deleted here. The width is kept at 1 or more
    // because a negative one means no wrapping to Qt; the height is rounded up, so 40.2 becomes 41
    // and the last line is not cut.
    QTextDocument* measured = document()->clone();
    measured->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(measured->size().height()));
    delete measured;
    return height;
}

QSize ChatAnswerText::sizeHint() const {
    const int width = std::max(1, int(std::ceil(document()->idealWidth())));
    // The width hint is that of the unwrapped text, but the height is taken at the widget's
    // present width, so wrapped text asks for all its lines.
    return {width, heightForWidth(this->width() > 1 ? this->width() : width)};
}

QSize ChatAnswerText::minimumSizeHint() const {
    return {0, heightForWidth(std::max(1, width()))};
}

void ChatAnswerText::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // A change of height alone does not alter the wrapping, so it asks for no new layout.
    if (event->oldSize().width() != event->size().width()) {
        updateGeometry();
    }
}

} // namespace tamsel::app
