#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tamsel::app {

// One permission of the onboarding checklist: its symbol, label and reason, and at the right either
// "Allowed" with a check mark or a small glass button that opens where it is granted. A required row
// has 19 of room above and below, an optional one 15 above and none below.
class ChecklistRow : public QWidget {
public:
    ChecklistRow(bool granted, const QString& symbol, const QString& label, const QString& reason,
                 const QString& actionLabel, bool optional, std::function<void()> openSettings,
                 QWidget* parent = nullptr);

    // Shows another state of the same permission; no button where there is no action.
    void setGranted(bool granted, const QString& actionLabel);
    // Another desktop's words for it.
    void setTexts(const QString& label, const QString& reason);
    bool granted() const { return granted_; }
    QAbstractButton* button() const { return button_; }
    QWidget* allowedMark() const { return allowed_; }

private:
    bool granted_;
    QLabel* label_;
    QLabel* reason_;
    QAbstractButton* button_;
    QWidget* allowed_;
    std::function<void()> openSettings_;
};

} // namespace tamsel::app
