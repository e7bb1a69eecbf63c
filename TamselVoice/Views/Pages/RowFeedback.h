#pragma once

#include <QWidget>

namespace tamsel::app {

// The band behind a list row: a horizontal gradient, clear at both ends, in the selected colour while
// the row is the highlighted one, else in the glass colour while the pointer is over it. Lies behind the
// row's content, takes no clicks and tracks the pointer through its row.
class RowFeedback : public QWidget {
public:
    RowFeedback(bool selected, QWidget* row);

    bool selected() const { return selected_; }
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool selected_;
    bool hovered_ = false;
};

} // namespace tamsel::app
