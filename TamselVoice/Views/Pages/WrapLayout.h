#pragma once

#include <QLayout>
#include <QList>

namespace tamsel::app {

// A flow layout: items left to right in rows `spacing` apart, an item that does not fit the rest of a
// row starting the next. Each item is offered the whole width: one that wraps (height for width) or
// elides takes at most that width. Its height follows its width; nothing is cached between passes.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(double spacing, QWidget* parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    double spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace tamsel::app
