/*
 * Shows transcript turns as painted rows and lays a real label over a row's text once the pointer
 * enters it, so that the words can be selected. The model hands turns to the delegate, which
 * measures and paints rows and builds the labels, while the list decides which labels are open.
 * Painted words and label use the same font, line spacing and top edge, so a row looks alike in
 * both states. The list's open_ records the rows with a label and has to stay in step with the
 * view's persistent editors.
 */
#include "TamselVoice/Views/Notepad/NotepadTranscript.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/SpacedText.h"

namespace tamsel::app {
namespace {

// The row gap is part of a row's own height, below its text: sizeHint adds it, and both paint and
// transcriptTextRect take it off again.
constexpr double transcriptRowGap = 22;
constexpr double transcriptHeaderGap = 4;
constexpr double transcriptLineSpacing = 4;

QFont transcriptLabelFont() {
    return Fonts::system(11.5, QFont::DemiBold);
}
QFont transcriptTimeFont() {
    return Fonts::system(10.5, QFont::Normal, Fonts::Design::monospaced);
}
QFont transcriptTextFont() {
    return Fonts::system(14);
}

// Measuring and painting both go through this layout, so lines wrap alike in both as long as the
// width is the same.
SpacedTextLayout transcriptText(const QString& text, double width) {
    return SpacedTextLayout(text, transcriptTextFont(), width, transcriptLineSpacing);
}

// Where a row's text starts below its top: on a whole point, so the selectable label laid over it (a
// widget, placed on whole points) covers the painted words exactly.
double transcriptTextTop() {
    return std::ceil(QFontMetricsF(transcriptLabelFont()).height() + transcriptHeaderGap);
}

// For a row 100 high whose text starts 20 below the top, the gap of 22 comes off the bottom and 20
// off the top, which leaves the label 58.
QRect transcriptTextRect(const QStyleOptionViewItem& option) {
    const QRect row = option.rect.adjusted(0, 0, 0, -static_cast<int>(transcriptRowGap));
    return row.adjusted(0, static_cast<int>(transcriptTextTop()), 0, 0);
}

// An open editor means the label already shows the words, and painting them too would draw them
// twice. Without an item view as the option's widget the answer is false and the text is painted.
bool transcriptTextSelectable(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view != nullptr && view->isPersistentEditorOpen(index);
}

} // namespace

void NotepadTranscriptModel::setTurns(const std::vector<TranscriptTurn>& turns) {
    // The size test must come first, because std::equal reads as many elements from the new turns
    // as the old list holds. Going from A, B to A, B, C counts as appended; a shorter list or a
    // changed B leads to a reset.
    const bool appended =
        turns.size() >= turns_.size() && std::equal(turns_.begin(), turns_.end(), turns.begin());
    if (!appended) {
        beginResetModel();
        turns_ = turns;
        endResetModel();
        return;
    }
    // Same turns, same count: there is no row to announce, and the range below would end before it
    // starts.
    if (turns.size() == turns_.size()) {
        return;
    }
    // Two old turns and three new ones announce row 2 to 2. An insertion leaves the persistent
    // indexes of earlier rows valid, so their open labels and selections survive, which a reset
    // would not allow.
    beginInsertRows(QModelIndex(), static_cast<int>(turns_.size()), static_cast<int>(turns.size()) - 1);
    turns_ = turns;
    endInsertRows();
}

// The pointer leads into turns_ and may dangle after the next setTurns, so use it at once and
// don't store it. A row out of range, such as the -1 of an invalid index, gives null.
const TranscriptTurn* NotepadTranscriptModel::turn(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < turns_.size() ? &turns_[static_cast<std::size_t>(row)]
                                                                     : nullptr;
}

// The list is flat, so a valid parent has no children.
int NotepadTranscriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(turns_.size());
}

QVariant NotepadTranscriptModel::data(const QModelIndex& index, int role) const {
    const TranscriptTurn* shown = turn(index.row());
    if (!shown || role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(shown->text);
}

void NotepadTranscriptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // The cast is unchecked: the delegate works only on indexes that come straight from a
    // NotepadTranscriptModel, not through a proxy.
    const auto* model = static_cast<const NotepadTranscriptModel*>(index.model());
    const TranscriptTurn* shown = model->turn(index.row());
    if (!shown) {
        return;
    }
    const Appearance appearance = ThemeEnvironment::appearance(option.widget);
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -transcriptRowGap);
    painter->save();
    const QFontMetricsF labelMetrics(transcriptLabelFont());
    painter->setFont(transcriptLabelFont());
    painter->setPen(
        (shown->channel == Segment::Channel::you ? Palette::orangeText : Palette::t2).resolve(appearance));
    const QRectF header(row.left(), row.top(), row.width(), labelMetrics.height());
    painter->drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(shown->label()));
    painter->setFont(transcriptTimeFont());
    painter->setPen(Palette::t2.resolve(appearance));
    painter->drawText(header, Qt::AlignRight | Qt::AlignVCenter,
                      QString::fromStdString(Transcript::mmss(shown->startMs)));
    if (!transcriptTextSelectable(option, index)) {
        painter->setPen(Palette::t1.resolve(appearance));
        transcriptText(QString::fromStdString(shown->text), row.width())
            .draw(*painter, QPointF(row.left(), row.top() + transcriptTextTop()));
    }
    painter->restore();
}

// The width comes from the option's rectangle, else from the widget, else it is 300, and never
// below 1. The height is rounded up so the last line is not cut: 20 to the text top, 51.2 of text
// and the gap of 22 give 93.2, so 94.
QSize NotepadTranscriptDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const double width = std::max(
        1, option.rect.width() > 0 ? option.rect.width() : (option.widget ? option.widget->width() : 300));
    const QString text = index.data(Qt::DisplayRole).toString();
    const double height = transcriptTextTop() + transcriptText(text, width).height() + transcriptRowGap;
    return QSize(static_cast<int>(width), static_cast<int>(std::ceil(height)));
}

// The label starts empty; the view fills it through setEditorData and places it through
// updateEditorGeometry.
QWidget* NotepadTranscriptDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                 const QModelIndex&) const {
    QLabel* text = spacedTextLabel(QString(), transcriptLineSpacing, parent);
    text->setObjectName(QStringLiteral("transcript-text"));
    text->setFont(transcriptTextFont());
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setCursor(Qt::IBeamCursor);
    QPalette colors = text->palette();
    colors.setColor(QPalette::WindowText, Palette::t1.resolve(ThemeEnvironment::appearance(parent)));
    text->setPalette(colors);
    return text;
}

void NotepadTranscriptDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    setSpacedText(*static_cast<QLabel*>(editor), index.data(Qt::DisplayRole).toString(),
                  transcriptLineSpacing);
}

void NotepadTranscriptDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // Read only: nothing goes back into the transcript.
}

void NotepadTranscriptDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                     const QModelIndex&) const {
    editor->setGeometry(transcriptTextRect(option));
}

NotepadTranscriptList::NotepadTranscriptList(QWidget* parent)
    : QListView(parent), model_(new NotepadTranscriptModel(this)) {
    setModel(model_);
    setItemDelegate(new NotepadTranscriptDelegate(this));
    // Labels are opened by pointerOver alone, not by clicks or keys.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without mouse tracking, entered would be emitted only while a button is held down.
    setMouseTracking(true);
    QObject::connect(this, &QAbstractItemView::entered, this,
                     [this](const QModelIndex& index) { pointerOver(index); });
    // A new set of turns takes the selectable texts with it.
    QObject::connect(model_, &QAbstractItemModel::modelReset, this, [this] { open_.clear(); });
}

// Null when the row doesn't exist or has no label open.
QLabel* NotepadTranscriptList::selectableText(int row) const {
    return qobject_cast<QLabel*>(indexWidget(model_->index(row)));
}

// Moving from row 3 to row 5 closes the label of row 3 and opens one on row 5; if words in row 3
// are selected, both stay open.
void NotepadTranscriptList::pointerOver(const QModelIndex& index) {
    // The row left keeps its text only while part of it is selected.
    std::erase_if(open_, [this, &index](const QPersistentModelIndex& open) {
        // The row is gone from the model, so there is no editor left to close and only the entry
        // is dropped.
        if (!open.isValid()) {
            return true;
        }
        const auto* text = qobject_cast<const QLabel*>(indexWidget(open));
        if (open == index || (text != nullptr && text->hasSelectedText())) {
            return false;
        }
        closePersistentEditor(open);
        return true;
    });
    // A row that kept its label is entered again without a second entry in open_.
    if (index.isValid() && !isPersistentEditorOpen(index)) {
        openPersistentEditor(index);
        open_.emplace_back(index);
        // Mouse presses on the words go to the label, so the list has to filter the label's events
        // to notice them.
        if (QWidget* text = indexWidget(index)) {
            text->installEventFilter(this);
        }
    }
}

void NotepadTranscriptList::keepOnly(const QModelIndex& index) {
    std::erase_if(open_, [this, &index](const QPersistentModelIndex& open) {
        if (open == index) {
            return false;
        }
        if (open.isValid()) {
            closePersistentEditor(open);
        }
        return true;
    });
}

bool NotepadTranscriptList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A selection starting here ends the one in another row.
        for (const QPersistentModelIndex& open : open_) {
            if (indexWidget(open) == watched) {
                // The copy is needed because keepOnly erases from open_, which moves or destroys
                // the element that open refers to. For the same reason the loop must end right
                // after the call.
                const QPersistentModelIndex kept = open;
                keepOnly(kept);
                break;
            }
        }
    }
    // The press is not swallowed by the code above, so the label can still begin its selection.
    return QListView::eventFilter(watched, event);
}

} // namespace tamsel::app
