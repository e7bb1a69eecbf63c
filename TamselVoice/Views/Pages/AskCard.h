#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "Core/Cloud/Ask/AskCitation.h"
#include "TamselVoice/State/AskState.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QVBoxLayout;

namespace tamsel::app {

class AppState;

// The search page's answer across meetings: "Searching your meetings…", the answer flowing its text
// and citation chips, what was searched for when nothing matched, or the failure. Empty and no height
// while no ask is under way or shown. A chip opens the cited meeting at the cited place.
class AskCard : public QWidget {
public:
    AskCard(AppState& state, const WindowActions& actions, QWidget* parent = nullptr);

    const AskState& shown() const { return shown_; }

private:
    void render(const AskState& ask);

    AppState& state_;
    AskState shown_ = AskState::idle();
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

// One citation of an answer: its label in small white type on a dark capsule 18 high, cut with an
// ellipsis when it is wider than the card allows.
class AskChip : public QAbstractButton {
public:
    AskChip(const AskCitation& citation, QWidget* parent = nullptr);

    const AskCitation& citation() const { return citation_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AskCitation citation_;
};

} // namespace tamsel::app
