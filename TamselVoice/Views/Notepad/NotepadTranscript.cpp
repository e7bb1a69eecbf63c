#include "TamselVoice/Views/Notepad/NotepadTranscript.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/SpacedText.h"

namespace tamsel::app {
namespace {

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

SpacedTextLayout transcriptText(const QString& text, double width) {
    return SpacedTextLayout(text, transcriptTextFont(), width, transcriptLineSpacing);
}

} // namespace

void NotepadTranscriptModel::setTurns(const std::vector<Transcript::Turn>& turns) {
    const bool appended =
        turns.size() >= turns_.size() && std::equal(turns_.begin(), turns_.end(), turns.begin());
    if (!appended) {
        beginResetModel();
        turns_ = turns;
        endResetModel();
        return;
    }
    if (turns.size() == turns_.size()) {
        return;
    }
    beginInsertRows(QModelIndex(), static_cast<int>(turns_.size()), static_cast<int>(turns.size()) - 1);
    turns_ = turns;
    endInsertRows();
}

const Transcript::Turn* NotepadTranscriptModel::turn(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < turns_.size() ? &turns_[static_cast<std::size_t>(row)]
                                                                     : nullptr;
}

int NotepadTranscriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(turns_.size());
}

QVariant NotepadTranscriptModel::data(const QModelIndex& index, int role) const {
    const Transcript::Turn* shown = turn(index.row());
    if (!shown || role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(shown->text);
}

void NotepadTranscriptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const auto* model = static_cast<const NotepadTranscriptModel*>(index.model());
    const Transcript::Turn* shown = model->turn(index.row());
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
    painter->setPen(Palette::t1.resolve(appearance));
    transcriptText(QString::fromStdString(shown->text), row.width())
        .draw(*painter, QPointF(row.left(), header.bottom() + transcriptHeaderGap));
    painter->restore();
}

QSize NotepadTranscriptDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const double width = std::max(
        1, option.rect.width() > 0 ? option.rect.width() : (option.widget ? option.widget->width() : 300));
    const QString text = index.data(Qt::DisplayRole).toString();
    const double height = QFontMetricsF(transcriptLabelFont()).height() + transcriptHeaderGap +
                          transcriptText(text, width).height() + transcriptRowGap;
    return QSize(static_cast<int>(width), static_cast<int>(height + 0.999));
}

} // namespace tamsel::app
