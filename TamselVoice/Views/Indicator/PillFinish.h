#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QTimer>
#include <QWidget>

#include "TamselVoice/State/Indicator/MicLight.h"

class QPainter;

namespace tamsel::app {

// The drawn material behind every pill row: a dark glossy capsule with a highlight along its top, and a
// warm glow and rim light along its lower edge that follow the microphone level while listening, breathe
// while working and are absent otherwise. Animated phases draw a new frame every 16 ms from the frame's
// date; with reduce motion the same picture is drawn once, still.
class PillFinish : public QWidget {
public:
    struct Listening {
        // dB relative to full scale.
        float level = -160;
        friend bool operator==(const Listening&, const Listening&) = default;
    };
    struct Still {
        friend bool operator==(const Still&, const Still&) = default;
    };
    struct Working {
        friend bool operator==(const Working&, const Working&) = default;
    };
    using Phase = std::variant<Listening, Still, Working>;

    explicit PillFinish(QWidget* parent = nullptr);

    void setPhase(Phase phase);
    void setReduceMotion(bool reduceMotion);
    const Phase& phase() const { return phase_; }
    bool animating() const { return timer_.isActive(); }

    // The material for a size: `energy` 0 to 1 lights the glow and edge, `time` (seconds) moves the
    // reflection band while `working` and wobbles the edge light.
    static void draw(QPainter& painter, const QSizeF& size, std::optional<double> energy,
                     std::optional<double> time, bool working);
    // The energy a level in dB asks for: -48 dB and below 0, -12 dB and above 1.
    static double levelTarget(float level);
    // The breathing energy while working, at `time` seconds.
    static double workingTarget(double time);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTimer();

    Phase phase_ = Still{};
    bool reduceMotion_ = false;
    MicLight light_;
    QTimer timer_;
};

// A warm band of light tilted by 10 degrees that sweeps across its bounds every 1.15 s, drawn per frame in
// screen composition; clipped to a capsule. `time` counts from when the sweep appeared: at 0 the band
// enters at the left edge.
struct PillSweep {
    static void draw(QPainter& painter, const QRectF& bounds, double time);
};

// The frame's date for moving views: the continuous clock, and its seconds for the sines.
struct IndicatorFrameClock {
    static platform::Clock::TimePoint now();
    static double seconds(platform::Clock::TimePoint date);
    // Frames from then on read `clock` (a manual one draws chosen moments); null restores the continuous
    // clock. Main thread only.
    static void use(std::shared_ptr<const platform::Clock> clock);
};

} // namespace tamsel::app
