#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "Core/Transcription/Transcript.h"

class QLabel;

namespace tamsel::app {

// The turns of the live transcript by index: the list view asks only for the rows on screen, and turns
// appended to the end leave the earlier rows in place.
class NotepadTranscriptModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setTurns(const std::vector<TranscriptTurn>& turns);
    const TranscriptTurn* turn(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TranscriptTurn> turns_;
};

// One turn: the speaker and its start above the text, 22 apart from the next. Its "editor" is the text
// as a selectable label laid exactly over the painted one, which is then left out of the painting.
class NotepadTranscriptDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

// The live transcript's list: rows are painted, and only the row under the pointer, and the one whose
// text is selected, carry a selectable copy of their text, so a long transcript still costs only what
// is on screen. Starting a selection in one row drops the others'.
class NotepadTranscriptList : public QListView {
public:
    explicit NotepadTranscriptList(QWidget* parent = nullptr);

    NotepadTranscriptModel* transcriptModel() const { return model_; }
    // The selectable text over the row, while it has one.
    QLabel* selectableText(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOver(const QModelIndex& index);
    void keepOnly(const QModelIndex& index);

    NotepadTranscriptModel* model_;
    std::vector<QPersistentModelIndex> open_;
};

} // namespace tamsel::app
