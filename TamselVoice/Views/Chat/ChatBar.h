#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QWidget>

class QLineEdit;

namespace tamsel::app {

class SymbolButton;

// The ask bar of a meeting's chat: above, "Catch me up" while the meeting records and the reopen button
// ("2 answers") once it has a thread; below, the rounded field with its send button. It holds no text of
// its own: the workspace hands it the question and is told of every edit; Return and the send button
// submit only under the bar's send rule.
class ChatBar : public QWidget {
public:
    struct Fields {
        bool live = false;
        bool pending = false;
        std::int64_t count = 0;
        bool hasThread = false;
        QString question;
    };
    struct Actions {
        std::function<void()> reopen;
        std::function<void()> catchUp;
        std::function<void()> submit;
        std::function<void(const QString&)> edited;
    };

    ChatBar(bool compact, Actions actions, QWidget* parent = nullptr);

    void setFields(const Fields& fields);
    const Fields& fields() const { return fields_; }

    QLineEdit* field() const { return field_; }
    SymbolButton* sendButton() const { return send_; }
    SymbolButton* catchUpButton() const { return catchUp_; }
    SymbolButton* reopenButton() const { return reopen_; }
    QWidget* topRow() const { return topRow_; }

private:
    void trySubmit();

    bool compact_;
    Actions actions_;
    Fields fields_;
    QWidget* topRow_;
    SymbolButton* catchUp_;
    SymbolButton* reopen_;
    QWidget* fieldRow_;
    QLineEdit* field_;
    SymbolButton* send_;
};

} // namespace tamsel::app
