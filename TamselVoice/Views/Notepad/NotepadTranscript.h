#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "Core/Transcription/Transcript.h"

namespace tamsel::app {

// The turns of the live transcript by index: the list view asks only for the rows on screen, and turns
// appended to the end leave the earlier rows in place.
class NotepadTranscriptModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setTurns(const std::vector<Transcript::Turn>& turns);
    const Transcript::Turn* turn(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Transcript::Turn> turns_;
};

// One turn: the speaker and its start above the text, 22 apart from the next.
class NotepadTranscriptDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tamsel::app
