#include "TamselVoice/Views/Pages/AskCard.h"

namespace tamsel::app {

AskCard::AskCard(AppState&, const WindowActions&, QWidget* parent) : QWidget(parent) {
    setObjectName("ask-card");
}

} // namespace tamsel::app
