#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace tamsel::app {

// The meeting's question bar and answers around a page's content. Until they are built it only holds
// the content, filling its whole area.
class ChatWorkspace : public QWidget {
public:
    ChatWorkspace(QWidget* content, bool compact, QWidget* parent = nullptr)
        : QWidget(parent), compact_(compact) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    bool compact() const { return compact_; }

private:
    bool compact_;
};

} // namespace tamsel::app
