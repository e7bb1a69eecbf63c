#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QTextBrowser>

#include "Core/Model/ChatCitation.h"
#include "TamselVoice/State/Chat/ChatAnswer.h"

class QUrl;

namespace tamsel::app {

// One line of a chat answer as selectable, wrapping text: a document built run by run (never from HTML
// or markdown), the chips in the small monospaced font on glass, each an anchor to its citation link.
// It opens no link itself: a click on a chip goes to `cite` through the row's own citation list, and
// any other link is dropped. As tall as its text at the width it gets.
class ChatAnswerText : public QTextBrowser {
public:
    using Cite = std::function<void(const ChatCitation&)>;

    ChatAnswerText(const std::vector<ChatAnswer::Run>& runs,
                   std::shared_ptr<const std::vector<ChatCitation>> citations, bool compact, Cite cite,
                   QWidget* parent = nullptr);

    // The link handler of the row: calls `cite` and returns true when the link names one of its citations.
    bool openLink(const QUrl& url);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<const std::vector<ChatCitation>> citations_;
    Cite cite_;
};

} // namespace tamsel::app
