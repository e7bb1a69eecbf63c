#pragma once

#include <functional>

#include <QWidget>

#include "Core/Model/VocabularyEntry.h"

class QAbstractButton;

namespace tamsel::app {

// One vocabulary entry: the term (14.5 medium) over "said as “…”" when it has a spoken form, and the
// remove cross while it is hovered or selected, both tinted at 0.08 then. At least 46 high, 16 at the
// sides and 7 above and below; the whole row takes the pointer and clicks.
class VocabularyRow : public QWidget {
public:
    struct Handlers {
        std::function<void()> select;
        std::function<void()> remove;
        std::function<void(bool inside)> hover;
    };

    VocabularyRow(const VocabularyEntry& entry, bool highlighted, bool selected, Handlers handlers,
                  QWidget* parent = nullptr);

    QAbstractButton* removeButton() const { return remove_; }
    bool highlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Handlers handlers_;
    bool highlighted_;
    QAbstractButton* remove_ = nullptr;
};

} // namespace tamsel::app
