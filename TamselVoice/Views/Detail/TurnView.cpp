#include "TamselVoice/Views/Detail/TurnView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLabel>
#include <QTextDocument>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "TamselVoice/Views/Design/StaticTextLabel.h"

namespace tamsel::app {
namespace {

constexpr double timeColumn = 64;
constexpr double timeDrop = 3;
constexpr double columnGap = 8;
constexpr double lineGap = 2;

QFont turnTimeFont() {
    return Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced);
}
QFont turnSpeakerFont() {
    return Fonts::system(13, QFont::DemiBold);
}
QFont turnTextFont() {
    return Fonts::system(16);
}
constexpr double turnLineSpacing = 5.5;

double textWidth(double width) {
    return std::max(1.0, width - timeColumn - columnGap);
}

// The text's height as its label lays it out (spacedTextHeight), in one document kept for measuring:
// reading the label's markup again for every new turn cost as much as laying the text out. Main thread.
double textHeight(const QString& text, double width) {
    static QTextDocument* const document = [] {
        auto* made = new QTextDocument;
        made->setDocumentMargin(0);
        made->setDefaultFont(turnTextFont());
        return made;
    }();
    laySpacedText(*document, text, textWidth(width), turnLineSpacing);
    return document->size().height();
}

// A turn as tall as its time or, when taller, its speaker over its text.
double turnHeight(double textHeight) {
    const double timeHeight = timeDrop + QFontMetricsF(turnTimeFont()).height();
    return std::ceil(std::max(timeHeight, QFontMetricsF(turnSpeakerFont()).height() + lineGap + textHeight));
}

} // namespace

TurnView::TurnView(const TranscriptTurn& turn, QWidget* parent) : QWidget(parent) {
    setObjectName("transcript-turn");
    // The start and the speaker keep their shaped words: a paint of the page no longer shapes them again.
    const auto shapedOnce = [this](const QFont& font) {
        auto* label = new StaticTextLabel(this);
        label->setFont(font);
        ThemeInk::set(label, Palette::t2);
        return label;
    };
    time_ = shapedOnce(turnTimeFont());
    speaker_ = shapedOnce(turnSpeakerFont());
    // The text is laid out once for its width and drawn from that layout.
    text_ = new SpacedTextLabel(turnLineSpacing, this);
    text_->setFont(turnTextFont());
    ThemeInk::set(text_, Palette::t1);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTurn(turn);
}

void TurnView::setTurn(const TranscriptTurn& turn) {
    time_->setText(QString::fromStdString(Transcript::mmss(turn.startMs)));
    speaker_->setText(QString::fromStdString(turn.label()));
    // A view handed from turn to turn keeps its ink while the side stays: setting it asks for a repaint.
    if (turn.channel != inkChannel_) {
        inkChannel_ = turn.channel;
        ThemeInk::set(speaker_, turn.channel == Segment::Channel::you ? Palette::orangeText : Palette::t2);
    }
    text_->setPlainText(QString::fromStdString(turn.text));
    resizeEvent(nullptr);
}

double TurnView::heightFor(const TranscriptTurn& turn, double width) {
    return turnHeight(textHeight(QString::fromStdString(turn.text), width));
}

double TurnView::heightAt(double width) {
    // A word wider than a line takes the measure that breaks it, as heightFor does.
    const std::optional<double> laidOut = text_->laidOutHeight(textWidth(width));
    return turnHeight(laidOut ? *laidOut : textHeight(text_->plainText(), width));
}

std::vector<double> TurnView::estimatedHeightsFor(const std::vector<TranscriptTurn>& turns, std::size_t from,
                                                  double width) {
    const double timeHeight = timeDrop + QFontMetricsF(turnTimeFont()).height();
    const double speakerHeight = QFontMetricsF(turnSpeakerFont()).height() + lineGap;
    const QFontMetricsF text(turnTextFont());
    const double lineHeight = text.height() + turnLineSpacing;
    // The advance of a letter in running speech, and a line filled a little short of the width, as words
    // wrapped whole leave it.
    static const QString sample = QStringLiteral("we went through the numbers again and agreed to ship it");
    const double letter = text.horizontalAdvance(sample) / double(sample.size());
    const double lettersPerLine = std::max(1.0, std::floor(textWidth(width) * 0.92 / letter));
    std::vector<double> heights;
    heights.reserve(turns.size() - std::min(from, turns.size()));
    for (std::size_t index = from; index < turns.size(); ++index) {
        const std::string& words = turns[index].text;
        double lines = 0;
        std::size_t paragraphStart = 0;
        while (paragraphStart <= words.size()) {
            std::size_t paragraphEnd = words.find('\n', paragraphStart);
            if (paragraphEnd == std::string::npos) {
                paragraphEnd = words.size();
            }
            lines += std::max(1.0, std::ceil(double(paragraphEnd - paragraphStart) / lettersPerLine));
            paragraphStart = paragraphEnd + 1;
        }
        const double textHeight = words.empty() ? text.height() : lines * lineHeight;
        heights.push_back(std::ceil(std::max(timeHeight, speakerHeight + textHeight)));
    }
    return heights;
}

void TurnView::resizeEvent(QResizeEvent*) {
    const double speakerHeight = QFontMetricsF(turnSpeakerFont()).height();
    time_->setGeometry(0, int(timeDrop), int(timeColumn),
                       int(std::ceil(QFontMetricsF(turnTimeFont()).height())));
    const int left = int(timeColumn + columnGap);
    const int width = int(textWidth(this->width()));
    speaker_->setGeometry(left, 0, width, int(std::ceil(speakerHeight)));
    const int top = int(std::ceil(speakerHeight + lineGap));
    text_->setGeometry(left, top, width, std::max(0, height() - top));
}

} // namespace tamsel::app
