#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include "Core/Dictation/DictationState.h"
#include "TamselVoice/State/Indicator/MicLight.h"
#include "TamselVoice/State/Indicator/NotchGeometry.h"
#include "TamselVoice/State/Indicator/PillWaveform.h"

class QPainter;

namespace tamsel::app {

// The warm light along the rim of the notch shape: elliptical spots centred on its bottom edge, seen
// only on a thin ring along the sides and the bottom, open at the top.
struct NotchGlow {
    struct Spot {
        double x = 0;
        // Across; `aspect` times it down.
        double radius = 0;
        double aspect = 1;
        // Spots at 0 or below are not drawn.
        double opacity = 0;
        friend bool operator==(const Spot&, const Spot&) = default;
    };

    static void draw(QPainter& painter, const QSizeF& size, const std::vector<Spot>& spots);
};

// What the listening notch draws for one frame: the energy, the five bar heights and the glow's drift.
struct NotchListeningFrame {
    double energy = 0;
    std::array<double, 5> heights{};
    double drift = 0;

    // The still picture for a level with reduce motion: the target unsmoothed, no drift.
    static NotchListeningFrame still(float level);
    // A moving frame: the mic light stepped toward the level's target and bars 2 to 6 of the waveform.
    static NotchListeningFrame moving(float level, platform::Clock::TimePoint date, MicLight& light,
                                      PillWaveform& waveform);

    // The two mirrored glow spots for a silhouette `width` wide.
    std::vector<NotchGlow::Spot> spots(double width) const;
    // The mic light: its halo's diameter, opacity and blur.
    double micDiameter() const { return energy * 6 + 10; }
    double micOpacity() const { return energy * 0.5 + 0.1; }
    double micBlur() const { return energy * 5 + 1.5; }
};

// The enhancing notch at a time (none with reduce motion): the spot's x, the star's opacity, the dots'.
struct NotchEnhancingFrame {
    double spotX = 0;
    double starOpacity = 1;
    std::array<double, 3> dotOpacity{};
    std::array<double, 3> dotOffset{};

    static NotchEnhancingFrame at(double width, std::optional<double> time);
};

// The notch's hands-free finish or cancel button: a 22 x 22 square with a white symbol, lit while hovered.
class NotchButton : public QAbstractButton {
public:
    NotchButton(HandsFreeAction action, std::function<void(HandsFreeAction)> press,
                QWidget* parent = nullptr);

    HandsFreeAction action() const { return action_; }
    bool hovered() const { return underMouse(); }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HandsFreeAction action_;
};

// The dictation drawn as a black shape that extends the camera notch: a mic light or the hands-free
// buttons on the left wing, bars, a check mark or working dots on the right, a glow along the rim while
// the user speaks or the text is enhanced. It fills the geometry's whole-point panel frame.
class NotchIndicator : public QWidget {
public:
    NotchIndicator(DictationState dictation, NotchGeometry geometry, bool reduceMotion,
                   std::function<void(HandsFreeAction)> pressHandsFree, QWidget* parent = nullptr);

    // A new state for the same geometry; a new listening episode starts with a fresh waveform and light.
    void setDictation(DictationState dictation);
    const DictationState& dictation() const { return dictation_; }
    const NotchGeometry& geometry() const { return geometry_; }
    bool animating() const { return timer_.isActive(); }
    QSize sizeHint() const override;

    // The screen rectangle `rect` in this widget's coordinates.
    QRectF placed(const platform::Rect& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange();
    void paintListening(QPainter& painter, const DictationState::Listening& listening);
    void paintEnhancing(QPainter& painter);

    DictationState dictation_;
    NotchGeometry geometry_;
    bool reduceMotion_;
    std::function<void(HandsFreeAction)> pressHandsFree_;
    MicLight light_;
    PillWaveform waveform_;
    // When the transcribing sweep appeared: its band starts at the left edge then.
    std::optional<platform::Clock::TimePoint> sweepStart_;
    NotchButton* cancel_ = nullptr;
    NotchButton* finish_ = nullptr;
    QTimer timer_;
};

} // namespace tamsel::app
