/*
 * Builds a widget for each exchange in a scrolling list and tells the owner how tall that list is.
 * setContent replaces all rows, reports the height and scrolls to the end; later layout changes,
 * such as text wrapping at a new width, come in through the event filter and repeat the last two
 * steps if the height moved. Both scrolling and the later measuring wait for the next turn of the
 * event loop, so that they see settled sizes. Citations are worked out once per answer and shared
 * by its lines.
 */
#include "TamselVoice/Views/Chat/ChatSheet.h"

#include <memory>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Core/Cloud/ChatCitationMarkup.h"
#include "TamselVoice/State/Chat/ChatAnswer.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Chat/ChatAnswerText.h"
#include "TamselVoice/Views/Design/SymbolButton.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

constexpr double sheetCorner = 16;
constexpr int sheetFadeBand = 10;

// The band over the list's top edge that fades rows into the sheet as they scroll up under the header.
class ChatSheetFade : public QWidget {
public:
    explicit ChatSheetFade(QWidget* parent) : QWidget(parent) {
        // The band lies over the rows, so clicks and text selection must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor sheet = Palette::chatSheet.resolve(ThemeEnvironment::appearance(this));
        // The clear end keeps the sheet's own colour and changes only its alpha; fading to a
        // transparent black would darken the middle of the band.
        QColor clear = sheet;
        clear.setAlphaF(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, sheet);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
    }
};

QLabel* sheetLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent) {
    QLabel* label = pageLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The initialisers depend on the members' declared order: stack_ before its layout, scroll_ before
// the fade that lies on it. stack_ starts without a parent and belongs to the scroll area once
// setWidget is called.
ChatSheet::ChatSheet(bool compact, Actions actions, QWidget* parent)
    : QWidget(parent), compact_(compact), actions_(std::move(actions)), scroll_(new QScrollArea(this)),
      stack_(new QWidget()), rows_(new QVBoxLayout(stack_)), fade_(new ChatSheetFade(scroll_)) {
    setObjectName("chat-sheet");
    setAttribute(Qt::WA_StyledBackground, false);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // The alpha comes to 40, since 0.16 * 255 is 40.8 and the cast cuts off the fraction.
    shadow->setColor(QColor(0, 0, 0, int(0.16 * 255)));
    shadow->setBlurRadius(24);
    // The negative offset casts the shadow upwards, over what lies above the sheet.
    shadow->setOffset(0, -3);
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 10, 18, 10);
    headerRow->addWidget(
        pageLabel("Answers", Fonts::system(compact_ ? 11.5 : 13, QFont::Medium), Palette::t2, this));
    headerRow->addStretch(1);
    SymbolButton::Look minimizeLook;
    minimizeLook.symbol = "chevron.down";
    minimizeLook.symbolSize = 14;
    minimizeLook.centred = true;
    minimizeLook.colour = Palette::t2;
    auto* minimize = new SymbolButton({}, minimizeLook, header);
    minimize->setObjectName("chat-sheet-minimize");
    minimize->setAccessibleName("Minimize answers");
    minimize->setFixedSize(24, 24);
    connect(minimize, &QAbstractButton::clicked, this, [this] {
        if (actions_.close) {
            actions_.close();
        }
    });
    headerRow->addWidget(minimize);
    column->addWidget(header);

    rows_->setContentsMargins(18, 0, 18, 8);
    rows_->setSpacing(20);
    rows_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    stack_->setObjectName("chat-sheet-rows");
    stack_->installEventFilter(this);
    scroll_->setWidget(stack_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this fill on, so it has to be switched off after that call;
    // otherwise the list would cover the sheet colour painted behind it.
    stack_->setAutoFillBackground(false);
    scroll_->installEventFilter(this);
    column->addWidget(scroll_, 1);
    // Keeps the fade above the scroll area's viewport, which is its sibling.
    fade_->raise();
}

bool ChatSheet::fadesTop() const {
    // The limit is exclusive: at 100 there is no fade, at 101 there is.
    return scroll_->height() > 100;
}

void ChatSheet::setContent(const Content& content) {
    // built_ lets the first call through even when its content equals the default one, so the
    // height is reported for an empty list as well.
    if (built_ && content == content_) {
        return;
    }
    content_ = content;
    built_ = true;
    // takeAt only hands the item over, so both the widget and its layout item are deleted here.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MeetingChat& row : content_.rows) {
        QWidget* view = buildRow(row);
        rows_->addWidget(view);
        // Shown now, not on the layout's queued show, so the height reported counts it.
        view->show();
    }
    // Takes up spare height, so a few rows stay at the top of a tall list instead of spreading
    // out. It is removed with the rows on the next rebuild.
    rows_->addStretch(1);
    stack_->adjustSize();
    reportHeight();
    scrollToBottom();
}

QWidget* ChatSheet::buildRow(const MeetingChat& row) {
    auto* view = new QWidget(stack_);
    view->setObjectName("chat-row");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    QLabel* title = sheetLabel(QString::fromStdString(ChatAnswer::title(row)),
                               Fonts::system(compact_ ? 13 : 15, QFont::DemiBold), Palette::t1, view);
    title->setObjectName("chat-row-title");
    column->addWidget(title);
    if (const std::optional<std::string> range = ChatAnswer::rangeLine(row)) {
        QLabel* since =
            sheetLabel(QString::fromStdString(*range), Fonts::system(compact_ ? 11 : 12), Palette::t2, view);
        since->setObjectName("chat-row-range");
        column->addWidget(since);
    }
    const QFont body = Fonts::system(compact_ ? 13 : 15);
    switch (row.state.value()) {
    case MeetingChat::State::pending:
        column->addWidget(sheetLabel(QString::fromUtf8("Thinking\u2026"), body, Palette::t3, view));
        break;
    case MeetingChat::State::failed: {
        column->addWidget(sheetLabel("Couldn't get an answer.", body, Palette::t2, view));
        // The button is offered only for rows that offersTryAgain accepts, and is disabled while a
        // request is pending. As pending is part of Content, a change to it rebuilds the rows and
        // so updates the button.
        if (ChatAnswer::offersTryAgain(row, content_.unsavedID)) {
            SymbolButton::Look look;
            look.font = body;
            auto* retry = new SymbolButton("Try again", look, view);
            retry->setObjectName("chat-row-retry");
            retry->setEnabled(!content_.pending);
            // The row is captured by value, because the reference points into content_, whose rows
            // the next setContent replaces.
            connect(retry, &QAbstractButton::clicked, this, [this, row] {
                if (actions_.retry) {
                    actions_.retry(row);
                }
            });
            column->addWidget(retry, 0, Qt::AlignLeft);
        }
        break;
    }
    case MeetingChat::State::answered:
        // The answer is created under stack_; adding it to this column moves it under the row's
        // view, so it is deleted along with the row.
        column->addWidget(buildAnswer(row));
        break;
    }
    return view;
}

QWidget* ChatSheet::buildAnswer(const MeetingChat& row) {
    const std::string answer = row.answer.value_or("");
    // One list for the whole answer, shared by its lines and its link handler.
    auto citations = std::make_shared<const std::vector<ChatCitation>>(
        Chat::citations(answer, content_.meeting, content_.turns, row.passages));
    auto* body = new QWidget(stack_);
    body->setObjectName("chat-answer");
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    const auto cite = [this](const ChatCitation& citation) {
        if (actions_.cite) {
            actions_.cite(citation);
        }
    };
    for (const ChatAnswer::Line& line : ChatAnswer::lines(answer)) {
        auto* lineView = new QWidget(body);
        auto* lineRow = new QHBoxLayout(lineView);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(10);
        if (line.bullet) {
            QLabel* bullet = pageLabel(QString::fromUtf8("\u2022"), Fonts::system(compact_ ? 13 : 15),
                                       Palette::t2, lineView);
            bullet->setObjectName("chat-answer-bullet");
            bullet->setMinimumWidth(12);
            bullet->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            lineRow->addWidget(bullet, 0, Qt::AlignTop);
        }
        // The stretch of 1 gives the text all the width left beside the bullet, and that width
        // decides where it wraps.
        lineRow->addWidget(new ChatAnswerText(ChatAnswer::answerText(line.text, *citations), citations,
                                              compact_, cite, lineView),
                           1);
        lines->addWidget(lineView);
    }
    return body;
}

void ChatSheet::reportHeight() {
    const double height = stack_->sizeHint().height();
    if (height != reported_) {
        // Stored before the callback runs, so if the owner resizes the sheet in answer and this is
        // reached again, the same height is not told twice. The starting value of -1 matches no
        // real height, so the first one is always told.
        reported_ = height;
        if (actions_.measuredHeight) {
            actions_.measuredHeight(height);
        }
    }
}

void ChatSheet::scrollToBottom() {
    if (content_.rows.empty()) {
        return;
    }
    // After the layout has settled on the new rows.
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

bool ChatSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        // The fade is not in a layout, so its width has to follow the scroll area here.
        fade_->setGeometry(0, 0, scroll_->width(), sheetFadeBand);
        fade_->setVisible(fadesTop());
    } else if (watched == stack_ && event->type() == QEvent::LayoutRequest) {
        // Several layout requests can queue several checks, but only one that finds a new height
        // reports it. The list scrolls only then: going from 240 to 300 jumps to the end, while a
        // layout that stays at 240 leaves a reader who has scrolled up in place.
        QTimer::singleShot(0, this, [this] {
            const double before = reported_;
            reportHeight();
            if (before != reported_) {
                scrollToBottom();
            }
        });
    }
    // The base filter returns false, so the watched widgets still handle these events themselves.
    return QWidget::eventFilter(watched, event);
}

void ChatSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top, square at the bottom.
    QPainterPath shape;
    const QRectF bounds(rect());
    shape.moveTo(bounds.bottomLeft());
    shape.lineTo(bounds.left(), bounds.top() + sheetCorner);
    // Qt measures angles anticlockwise from three o'clock, so -90 turns clockwise: this arc runs
    // from the left side to the top, the next from the top to the right side. Each box is twice
    // the radius, 32 square; on a sheet 400 wide the straight top edge runs from 16 to 384.
    shape.arcTo(QRectF(bounds.left(), bounds.top(), 2 * sheetCorner, 2 * sheetCorner), 180, -90);
    shape.lineTo(bounds.right() - sheetCorner, bounds.top());
    shape.arcTo(QRectF(bounds.right() - 2 * sheetCorner, bounds.top(), 2 * sheetCorner, 2 * sheetCorner), 90,
                -90);
    shape.lineTo(bounds.bottomRight());
    shape.closeSubpath();
    painter.fillPath(shape, Palette::chatSheet.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
