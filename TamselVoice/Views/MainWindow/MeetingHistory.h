#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/Sidebar/MeetingHistoryModel.h"

class QScrollArea;
class QVBoxLayout;

namespace tamsel::app {

class AppState;

// The sidebar's meeting history: the meeting being recorded or the next one with the now line, then the
// recorded meetings by day. Rows are made as they come into view; the open page's row is kept in view
// (the top when no page is open). A recorded row offers Delete through the host's confirmation.
class MeetingHistory : public QWidget {
public:
    MeetingHistory(AppState& state, ConfirmDelete confirmDelete, QWidget* parent = nullptr);

    const std::vector<MeetingHistoryModel::Entry>& entries() const { return entries_; }
    // How many entries have their widget yet.
    std::size_t builtCount() const { return widgets_.size(); }
    QScrollArea* scrollArea() const { return scroll_; }
    // The row widget of a selection, when it has been built.
    QWidget* rowFor(const WindowSelection& selection) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void rebuild();
    // Builds rows until the column reaches past the visible area, and at least up to `index`.
    void fill(std::optional<std::size_t> index = std::nullopt);
    QWidget* build(const MeetingHistoryModel::Entry& entry);
    // The column as tall as its rows (at least the visible area) and as wide as the visible area.
    void sizeColumn();
    void scrollLater(MeetingHistoryModel::Scroll scroll);
    void scrollNow(MeetingHistoryModel::Scroll scroll);

    AppState& state_;
    ConfirmDelete confirmDelete_;
    std::vector<MeetingHistoryModel::Entry> entries_;
    std::vector<QWidget*> widgets_;
    bool rendered_ = false;
    std::optional<WindowSelection> selection_;
    std::optional<std::string> focusID_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* rows_;
};

// One history row: the title over its second line, the live bars or the checkmark at its end; orange
// while live, tinted while its page is open.
class HistoryRow : public QAbstractButton {
public:
    HistoryRow(AppState& state, const MeetingHistoryModel::Row& row, QWidget* parent = nullptr);

    const MeetingHistoryModel::Row& row() const { return row_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeetingHistoryModel::Row row_;
    QWidget* bars_ = nullptr;
};

} // namespace tamsel::app
