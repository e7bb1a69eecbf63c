#include "TamselVoice/Views/Detail/TranscriptPage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/SpeechStripView.h"
#include "TamselVoice/Views/Detail/TurnColumn.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

TranscriptPage::TranscriptPage(QWidget* header, std::function<void()> onFocused, QWidget* parent)
    : QWidget(parent), onFocused_(std::move(onFocused)) {
    setObjectName("transcript-page");
    auto* content = new QWidget;
    // The column paints nothing of its own: a turn added below leaves what shows above it as it was.
    content->setAttribute(Qt::WA_StaticContents);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->setAlignment(Qt::AlignTop);

    durationRow_ = new QWidget(content);
    auto* row = new QHBoxLayout(durationRow_);
    row->setContentsMargins(0, int(inputs_.top), 0, 0);
    row->setSpacing(18);
    const QFont mono = Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced);
    duration_ = pageLabel(QString(), mono, Palette::t2, durationRow_);
    you_ = pageLabel(QString(), mono, Palette::orangeText, durationRow_);
    others_ = pageLabel(QString(), mono, Palette::t2, durationRow_);
    for (QLabel* label : {duration_, you_, others_}) {
        row->addWidget(label);
    }
    row->addStretch(1);
    column_->addWidget(durationRow_);
    column_->addSpacing(22);
    strip_ = new SpeechStripView({}, inputs_.date, TranscriptPageValues::stripEnd(inputs_.date, 0),
                                 std::nullopt, true, content);
    strip_->setObjectName("transcript-strip");
    column_->addWidget(strip_);
    column_->addSpacing(24);
    micOnlyNote_ = pageLabel("Only your side was recorded.", Fonts::system(13), Palette::t2, content);
    micOnlyNote_->setObjectName("transcript-mic-only");
    column_->addWidget(micOnlyNote_);
    micOnlyNote_->hide();
    column_->addSpacing(12);
    turns_ = new TurnColumn(content);
    turns_->setOnMoved([this] { showVisibleTurns(); });
    column_->addWidget(turns_);
    takeHeader(header);

    scroll_ = new DaylightScroll(SidebarSection::meetings, inputs_.date, 160, 12, 54, 24, 0, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this] { showVisibleTurns(); });
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                     [this] { showVisibleTurns(); });
}

void TranscriptPage::takeHeader(QWidget* header) {
    if (header && column_->indexOf(header) != 0) {
        column_->insertWidget(0, header);
        header->show();
    }
}

void TranscriptPage::setInputs(const std::vector<Segment>& segments, const std::vector<TranscriptTurn>& turns,
                               Inputs inputs) {
    turns_->setTurns(turns, inputs.turnsUnchanged);
    const bool first = !inputsSet_;
    const bool dateChanged = first || inputs.date != inputs_.date;
    const bool durationChanged = first || inputs.durationMs != inputs_.durationMs;
    inputsSet_ = true;
    inputs_ = std::move(inputs);
    // The echoes are taken out once for the talk times and the strip together.
    const std::size_t unchanged = deduped_.update(segments);
    const std::vector<Segment>& kept = deduped_.kept();
    const bool keptChanged = first || unchanged != kept.size() || unchanged != keptShown_;
    keptShown_ = kept.size();
    if (keptChanged || dateChanged || durationChanged) {
        // Spans are placed from the meeting's start, so a new start places them all again.
        const std::size_t spansKept = dateChanged ? 0 : unchanged;
        strip_->updateSpans(spansKept, speechSpans(kept, inputs_.date, spansKept), inputs_.date,
                            TranscriptPageValues::stripEnd(inputs_.date, inputs_.durationMs));
    }
    if (keptChanged) {
        talk_.update(kept, unchanged);
        talkShown_ = talk_.times();
        you_->setText(QString::fromStdString("You " + talkShown_.you));
        others_->setText(QString::fromStdString("Others " + talkShown_.others));
    }
    if (durationChanged) {
        duration_->setText(QString::fromStdString(durationText_.of(inputs_.durationMs)));
    }
    if (dateChanged) {
        scroll_->setDate(inputs_.date);
    }
    durationRow_->layout()->setContentsMargins(0, int(inputs_.top), 0, 0);
    micOnlyNote_->setVisible(inputs_.micOnly);
    scrollSoon();
}

void TranscriptPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scrollSoon();
}

void TranscriptPage::scrollSoon() {
    if (scrollPending_) {
        return;
    }
    scrollPending_ = true;
    QTimer::singleShot(0, this, [this] {
        scrollPending_ = false;
        applyScrolls();
    });
}

void TranscriptPage::applyScrolls() {
    if (!isVisible()) {
        // Reactions belong to the page on screen; they run when it shows.
        return;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int visibleHeight = scroll_->viewport()->height();
    const std::optional<std::size_t> last = scrolling_.follow(turns_->count(), inputs_.following);
    const std::optional<TranscriptScrolling::Focus> focus =
        scrolling_.focus(turns_->turns(), inputs_.focusMs);
    // The turns around where the view goes take their true heights first, so that it lands where they stay.
    for (const std::optional<std::size_t> target : {last, focus ? focus->turn : std::nullopt}) {
        if (target) {
            turns_->measureAround(*target, visibleHeight);
        }
    }
    settleLayout();
    const auto turnTop = [this](std::size_t index) {
        return turns_->mapTo(scroll_->widget(), turns_->turnRect(index).topLeft().toPoint()).y();
    };
    if (last) {
        const QRectF place = turns_->turnRect(*last);
        bar->setValue(turnTop(*last) + int(place.height()) - visibleHeight);
    }
    if (focus) {
        if (focus->turn) {
            const QRectF place = turns_->turnRect(*focus->turn);
            bar->setValue(turnTop(*focus->turn) + int(place.height() / 2) - visibleHeight / 2);
        }
        if (onFocused_) {
            onFocused_();
        }
    }
    showVisibleTurns();
}

void TranscriptPage::settleLayout() {
    // A layout that settles asks the one around it to settle next, and a request made during a round waits
    // for the next one: the column's, the scrolled page's, then the scroll area's.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

void TranscriptPage::showVisibleTurns() {
    if (showingTurns_) {
        showTurnsAgain_ = true;
        return;
    }
    showingTurns_ = true;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Each round shows what the view now covers; a shift (turns above it took their true heights) scrolls
    // by as much, and the view then covers other turns. Few rounds settle it, as each measures turns anew.
    for (int round = 0; round < 8; ++round) {
        showTurnsAgain_ = false;
        const QRect viewport(QPoint(0, bar->value()), scroll_->viewport()->size());
        const QPoint origin = turns_->mapTo(scroll_->widget(), QPoint(0, 0));
        turns_->showNear(viewport.translated(-origin));
        if (const int shift = turns_->takeShift()) {
            // Read before the page takes its new height: a shorter page would have pulled the value in.
            const int value = bar->value();
            settleLayout();
            bar->setValue(value + shift);
            showTurnsAgain_ = true;
        }
        if (!showTurnsAgain_) {
            break;
        }
    }
    showingTurns_ = false;
}

} // namespace tamsel::app
