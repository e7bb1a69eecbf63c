/*
 * Shows the chat state its owner passes to setFields and reports clicks and edits back through the
 * callbacks, any of which may be empty. Typing updates the stored question and the send button at
 * once, then tells the owner; Return and the send button meet in trySubmit. Whether a question may
 * go out is decided by ChatRules::barSends everywhere, so the button's state and the submit check
 * agree.
 */
#include "TamselVoice/Views/Chat/ChatBar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "TamselVoice/State/Chat/ChatRules.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/SymbolButton.h"

namespace tamsel::app {
namespace {

// The field row's glass: a rounded fill with a hairline edge.
class ChatFieldRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGlass(painter, roundedRectanglePath(QRectF(rect()), 12), ThemeEnvironment::appearance(this));
    }
};

} // namespace

// The field is created inside fieldRow_, which therefore has to be declared before field_ in the
// class, as members are initialised in that order.
ChatBar::ChatBar(bool compact, Actions actions, QWidget* parent)
    : QWidget(parent), compact_(compact), actions_(std::move(actions)), topRow_(new QWidget(this)),
      fieldRow_(new ChatFieldRow(this)), field_(new QLineEdit(fieldRow_)) {
    setObjectName("meeting-ask-group");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QFont topFont = Fonts::system(compact_ ? 12 : 13, QFont::Medium);
    auto* top = new QHBoxLayout(topRow_);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    SymbolButton::Look catchUpLook;
    catchUpLook.symbol = "arrow.counterclockwise";
    catchUpLook.font = topFont;
    catchUpLook.colour = Palette::t2;
    catchUp_ = new SymbolButton("Catch me up", catchUpLook, topRow_);
    catchUp_->setObjectName("meeting-catch-up");
    connect(catchUp_, &QAbstractButton::clicked, this, [this] {
        if (actions_.catchUp) {
            actions_.catchUp();
        }
    });
    SymbolButton::Look reopenLook;
    reopenLook.trailingSymbol = "chevron.down";
    reopenLook.trailingSymbolSize = 9;
    reopenLook.spacing = 4;
    reopenLook.font = topFont;
    reopenLook.colour = Palette::t2;
    // The count is only a starting text; the setFields call at the end of the constructor replaces
    // it.
    reopen_ = new SymbolButton("0 answers", reopenLook, topRow_);
    reopen_->setObjectName("meeting-answers");
    reopen_->setAccessibleName("Reopen meeting answers");
    connect(reopen_, &QAbstractButton::clicked, this, [this] {
        if (actions_.reopen) {
            actions_.reopen();
        }
    });
    top->addWidget(catchUp_);
    top->addSpacing(8);
    // The stretch keeps the reopen button at the right edge even while the catch-up button is
    // hidden.
    top->addStretch(1);
    top->addWidget(reopen_);
    column->addWidget(topRow_);

    auto* row = new QHBoxLayout(fieldRow_);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    field_->setObjectName("meeting-ask-field");
    field_->setAccessibleName("Ask about this meeting");
    field_->setPlaceholderText(QString::fromUtf8("Ask about this meeting\u2026"));
    field_->setFrame(false);
    field_->setFont(Fonts::system(compact_ ? 13 : 14));
    field_->setAttribute(Qt::WA_TranslucentBackground);
    field_->setStyleSheet("QLineEdit { background: transparent; }");
    ThemeInk::setTyped(field_, Palette::t1);
    // textEdited fires for the user's typing but not for setText, so setFields does not echo its
    // own text back to the owner. The question is stored before the callback runs, so an owner
    // that calls setFields from inside it finds the bar up to date. send_ is created further down,
    // which is fine because no typing can happen before the constructor ends.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        fields_.question = text;
        send_->setEnabled(ChatRules::barSends(fields_.pending, text.toStdString()));
        if (actions_.edited) {
            actions_.edited(text);
        }
    });
    connect(field_, &QLineEdit::returnPressed, this, &ChatBar::trySubmit);
    SymbolButton::Look sendLook;
    sendLook.symbol = "arrow.up";
    sendLook.symbolSize = 14;
    sendLook.centred = true;
    sendLook.font = Fonts::system(compact_ ? 13 : 14);
    send_ = new SymbolButton({}, sendLook, fieldRow_);
    send_->setObjectName("meeting-ask-send");
    send_->setAccessibleName("Send question");
    send_->setFixedSize(24, 24);
    connect(send_, &QAbstractButton::clicked, this, &ChatBar::trySubmit);
    row->addWidget(field_, 1);
    row->addWidget(send_);
    column->addWidget(fieldRow_);
    // Brings visibility, labels and enabled states in line with the default fields. It touches
    // every button, so it has to come after all of them are created.
    setFields({});
}

void ChatBar::setFields(const Fields& fields) {
    fields_ = fields;
    // The row shows when at least one of its buttons does: with live true and hasThread false,
    // only the catch-up button appears. When both are false the whole row is hidden, and the
    // column drops its 10 of spacing too.
    topRow_->setVisible(fields.live || fields.hasThread);
    catchUp_->setVisible(fields.live);
    catchUp_->setEnabled(!fields.pending);
    reopen_->setVisible(fields.hasThread);
    reopen_->setText(QString::fromStdString(ChatRules::answersLabel(fields.count)));
    reopen_->updateGeometry();
    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text already matches. Otherwise an owner handing back each edit would make the cursor jump
    // while the user types in the middle.
    if (field_->text() != fields.question) {
        field_->setText(fields.question);
    }
    field_->setEnabled(!fields.pending);
    send_->setEnabled(ChatRules::barSends(fields.pending, fields.question.toStdString()));
}

// Return reaches this even while the send button is disabled, so the rule is checked again,
// against the text now in the field. The field is not cleared here; its text changes when the
// owner next calls setFields.
void ChatBar::trySubmit() {
    if (ChatRules::barSends(fields_.pending, field_->text().toStdString()) && actions_.submit) {
        actions_.submit();
    }
}

} // namespace tamsel::app
