#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QPushButton;

namespace tamsel::app {

class AppState;

// A failed notes save on a detail page: the message in t2, wrapping, and "Retry saving", which flushes
// every pending note and waits for nothing. Hidden while there is no message.
class SaveFailureNotice : public QWidget {
public:
    SaveFailureNotice(AppState& state, QWidget* parent = nullptr);

    void setMessage(const std::optional<std::string>& message);
    QLabel* messageLabel() const { return message_; }
    QPushButton* retryButton() const { return retry_; }

private:
    QLabel* message_;
    QPushButton* retry_;
};

} // namespace tamsel::app
