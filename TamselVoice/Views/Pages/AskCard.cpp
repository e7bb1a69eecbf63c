/*
 * Shows the state of an ask across meetings and rebuilds the card when that state changes. AskCard
 * observes the app state, and render() discards the old content widget and builds a new one for
 * the case the AskState holds. An answer is split into text pieces and citation chips, added to a
 * WrapLayout in their order; a click on a chip passes its citation to AskCardModel. The idle state
 * leaves neither content nor margins, so the card takes up no room.
 */
#include "TamselVoice/Views/Pages/AskCard.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Pages/AskCardModel.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "TamselVoice/Views/Pages/WrapLayout.h"

namespace tamsel::app {
namespace {

constexpr double askChipHeight = 18;
constexpr double askChipPadding = 8;

// A text piece of an answer: as wide as its one line, wrapping inside its own box when that is more
// than the card offers.
class AskText : public QLabel {
public:
    AskText(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(text);
    }
    // A word-wrapping QLabel may suggest a narrower shape of several lines, so the width is
    // measured as one line here. It is rounded up with one to spare, so that rounding does not
    // force a wrap: 120.3 gives 122. The height is then the one needed at that width.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
        return {width, heightForWidth(width)};
    }
};

QLabel* askLine(const QString& text, const ThemeColor& colour, QWidget* parent) {
    QLabel* label = pageLabel(text, Fonts::system(13), colour, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

AskChip::AskChip(const AskCitation& citation, QWidget* parent)
    : QAbstractButton(parent), citation_(citation) {
    setObjectName("ask-chip");
    setText(QString::fromStdString(AskCardModel::chipLabel(citation)));
    // The full label, so assistive technology still gets all of it when the painted text is cut
    // short.
    setAccessibleName(text());
    setFont(Fonts::system(11));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(askChipHeight));
}

QSize AskChip::sizeHint() const {
    const double label = QFontMetricsF(font()).horizontalAdvance(text());
    // Label and padding on both sides, rounded up: a label 60.4 wide gives 60.4 + 16 = 76.4, so
    // 77.
    return {int(std::ceil(label + 2 * askChipPadding)), int(askChipHeight)};
}

QSize AskChip::minimumSizeHint() const {
    // Room for the padding alone, 16 by 18, which lets a layout make the chip narrower than its
    // label; paintEvent() then elides the text.
    return {int(2 * askChipPadding), int(askChipHeight)};
}

void AskChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved for the light appearance whatever the window uses, so the white label has the same
    // ground in both.
    painter.fillPath(capsulePath(QRectF(rect())), Palette::stage.resolve(Appearance::light));
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRectF label = QRectF(rect()).adjusted(askChipPadding, 0, -askChipPadding, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
}

AskCard::AskCard(AppState& state, const WindowActions&, QWidget* parent)
    : QWidget(parent), state_(state), layout_(new QVBoxLayout(this)) {
    setObjectName("ask-card");
    layout_->setSpacing(0);
    layout_->setContentsMargins(0, 0, 0, 0);
    observeState(this, [this] { render(state_.askState.get()); });
}

void AskCard::render(const AskState& ask) {
    // An unchanged state keeps the widgets it has. While idle there is no content, so idle states
    // pass this test each time and merely set the zero margins again.
    if (content_ && ask == shown_) {
        return;
    }
    shown_ = ask;
    // Takes the old chips and texts with it, along with their connections, and Qt drops the widget
    // from layout_. The pointer is cleared because the idle path returns without making a new one.
    delete content_;
    content_ = nullptr;
    if (ask.isIdle()) {
        // The margins have to go too, or the empty card would still be 18 + 4 = 22 high.
        layout_->setContentsMargins(0, 0, 0, 0);
        updateGeometry();
        return;
    }
    layout_->setContentsMargins(24, 18, 24, 4);
    content_ = new QWidget(this);
    // Idle has returned above. A case without a branch here still compiles and shows an empty
    // content widget, so a case added to AskState needs its own branch.
    std::visit(
        [this](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, AskState::Searching>) {
                auto* column = new QVBoxLayout(content_);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(
                    askLine(QString::fromUtf8("Searching your meetings\u2026"), Palette::t3, content_));
            } else if constexpr (std::is_same_v<Case, AskState::Answer>) {
                auto* flow = new WrapLayout(6, content_);
                for (const AskCardModel::Piece& piece :
                     AskCardModel::citedText(value.text, value.citations)) {
                    // A citation takes precedence over the piece's text, and an empty text piece
                    // adds no widget to the flow.
                    if (piece.citation) {
                        auto* chip = new AskChip(*piece.citation, content_);
                        // The citation is captured by value: the pieces are a temporary that is
                        // gone after the loop, long before a click.
                        connect(chip, &QAbstractButton::clicked, this, [this, citation = *piece.citation] {
                            AskCardModel::openCitation(state_, citation);
                        });
                        flow->addWidget(chip);
                    } else if (!piece.text.empty()) {
                        auto* text = new AskText(QString::fromStdString(piece.text), content_);
                        text->setObjectName("ask-text");
                        text->setFont(Fonts::system(13));
                        ThemeInk::set(text, Palette::t1);
                        flow->addWidget(text);
                    }
                }
            } else if constexpr (std::is_same_v<Case, AskState::NotFound>) {
                auto* column = new QVBoxLayout(content_);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(4);
                column->addWidget(
                    askLine(QString::fromStdString(value.text.value_or("Nothing in your meetings matched.")),
                            Palette::t1, content_));
                // The second line appears only when the model returns something for the queries.
                if (const std::optional<std::string> searched = AskCardModel::searchedFor(value.queries)) {
                    column->addWidget(askLine(QString::fromStdString(*searched), Palette::t3, content_));
                }
            } else if constexpr (std::is_same_v<Case, AskState::Failed>) {
                auto* column = new QVBoxLayout(content_);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(askLine(QString::fromStdString(value.text), Palette::t3, content_));
            }
        },
        ask.value());
    layout_->addWidget(content_);
    updateGeometry();
}

} // namespace tamsel::app
