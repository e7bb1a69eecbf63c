#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

class QHBoxLayout;
class QLabel;

namespace tamsel::app {

class AppState;

// One dictation shortcut as key caps, with "Reset" (when the shortcut is not the slot's default) before it
// and a turn-off button (when the slot has a shortcut) after it. Clicking the face records a new shortcut
// or, while recording, stops. Recording ends when the field goes away or another window takes the focus.
class ShortcutField : public QWidget {
public:
    ShortcutField(Shortcuts::Slot slot, AppState& state, QWidget* parent = nullptr);
    ~ShortcutField() override;

    QPushButton* resetButton() const { return reset_; }
    QAbstractButton* face() const { return face_; }
    QPushButton* turnOffButton() const { return turnOff_; }
    // What the face shows: "Press keys…", "Off", or the key caps' symbols joined by spaces.
    QString faceText() const;
    bool recording() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void clicked();
    void endOwnRecording();

    Shortcuts::Slot slot_;
    AppState& state_;
    QPushButton* reset_ = nullptr;
    QAbstractButton* face_ = nullptr;
    QHBoxLayout* faceRow_ = nullptr;
    QPushButton* turnOff_ = nullptr;
};

} // namespace tamsel::app
