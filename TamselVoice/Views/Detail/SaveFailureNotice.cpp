/*
 * Shows why saving notes failed, with a button to try again; the last message set decides whether
 * it is visible.
 */
#include "TamselVoice/Views/Detail/SaveFailureNotice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

SaveFailureNotice::SaveFailureNotice(AppState& state, QWidget* parent) : QWidget(parent) {
    setObjectName("notes-save-failure");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    message_ = pageLabel(QString(), Fonts::system(13), Palette::t2, this);
    message_->setWordWrap(true);
    column->addWidget(message_);
    retry_ = new QPushButton("Retry saving", this);
    // The lambda holds `state` by reference, so the app state has to outlive the button.
    QObject::connect(retry_, &QPushButton::clicked, this, [&state] { state.flushNotes(std::nullopt); });
    column->addWidget(retry_, 0, Qt::AlignLeft);
    hide();
}

void SaveFailureNotice::setMessage(const std::optional<std::string>& message) {
    // Only nullopt hides the notice, and it clears the old text too; an empty string still shows
    // it.
    setVisible(message.has_value());
    message_->setText(QString::fromStdString(message.value_or(std::string())));
}

} // namespace tamsel::app
