#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "Core/Dictation/DictationState.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Indicator/NotchGeometry.h"
#include "TamselVoice/State/Indicator/PillRow.h"
#include "TamselVoice/Views/Indicator/PillActions.h"

namespace tamsel::app {

class PillController;
class PillFinish;
class DictationIndicator;
class NotchIndicator;

// One line of the indicator's text at 13 points medium, white or dim (white at 60 %), shown as plain text.
// Too narrow, it truncates with an ellipsis.
class PillText : public QLabel {
public:
    PillText(const QString& text, bool dim, QWidget* parent = nullptr);
    bool dim() const { return dim_; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dim_;
};

// The hands-free finish (black check on orange) or cancel (white cross on faint white) button: a 22-point
// circle.
class HandsFreeButton : public QAbstractButton {
public:
    HandsFreeButton(HandsFreeAction action, std::function<void(HandsFreeAction)> press,
                    QWidget* parent = nullptr);
    HandsFreeAction action() const { return action_; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HandsFreeAction action_;
};

// A 14-point ring: a faint full circle under the arc from the top, clockwise, to `fraction` (0 to 1).
class DeterminateRing : public QWidget {
public:
    explicit DeterminateRing(double fraction, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

// The meeting's elapsed time, counting up from its start, "m:ss" or "h:mm:ss" in monospaced digits; a
// click reopens the notepad. It asks for a new fit whenever its width changes.
class ElapsedTimeButton : public QAbstractButton {
public:
    ElapsedTimeButton(platform::Date startedAt, std::function<void()> reopen, std::function<void()> fit,
                      QWidget* parent = nullptr);
    static QString elapsedText(double seconds);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    platform::Date startedAt_;
    std::function<void()> fit_;
    QTimer timer_;
};

// The view hosted in the indicator's window: the row the controller draws, as the notch shape when it
// sits at the notch and draws a dictation in progress, else as a pill row padded 14 and 8 (7 all round for
// hands-free listening) on its finish material. It follows the controller's drawn row and placement
// through observation; a new level while listening updates the moving parts in place, anything else
// builds the row anew.
class PillContent : public QWidget {
public:
    PillContent(PillController& pill, PillActions actions, QWidget* parent = nullptr);
    ~PillContent() override;

    // What is drawn now: the pill row or the notch shape; null without a row.
    QWidget* body() const { return body_; }
    PillFinish* finish() const { return finish_; }
    NotchIndicator* notch() const { return notch_; }
    bool reduceMotion() const { return reduceMotion_; }
    QSize sizeHint() const override;

    // Reads the drawn row again; a change of the reduce-motion setting is seen here.
    void render();

private:
    void build(const PillRow& row, const IndicatorPlacement& placement);
    QWidget* meetingRecordingRow(const PillRow::MeetingRecording& meeting);
    QWidget* offerRow(const PillRow::Offer& offer);
    QWidget* fallbackRow(const FallbackRow& row);

    PillController& pill_;
    PillActions actions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool reduceMotion_ = false;
    // What the body was built for: the row with any listening level left out, and the placement.
    std::optional<PillRow> builtRow_;
    std::optional<IndicatorPlacement> builtPlacement_;
    QWidget* body_ = nullptr;
    PillFinish* finish_ = nullptr;
    NotchIndicator* notch_ = nullptr;
    std::vector<DictationIndicator*> marks_;
};

} // namespace tamsel::app
