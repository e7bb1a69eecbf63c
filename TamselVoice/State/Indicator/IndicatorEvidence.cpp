/*
 * Gathers the indicator's state as the app, the pill and the producer see it, and renders it as a
 * text report of several lines. gatherIndicatorEvidence samples the app and pill first, asks the
 * producer through the executor, then completes the same evidence object and hands it on. rendered
 * later turns that object into text without reading live state. Ages in the report are measured
 * from `mainAt`, so they can be compared across lines. The small formatters replace absent or
 * outsized values with short markers, which keeps the fields compact and a bad sample visible.
 */
#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel::app {
namespace {

// The largest magnitude printed in full, ten digits; beyond it a marker shows only the direction.
constexpr std::int64_t evidenceIntegerLimit = 9'999'999'999;

std::string evidenceFlag(bool value) {
    return value ? "1" : "0";
}

std::string evidenceBounded(std::int64_t value) {
    if (value > evidenceIntegerLimit) {
        return ">9999999999";
    }
    if (value < -evidenceIntegerLimit) {
        return "<-9999999999";
    }
    return std::to_string(value);
}

// A missing sequence prints "L", while a present one carries "#", so the two cannot be confused.
std::string evidenceSequence(const std::optional<std::uint64_t>& sequence) {
    if (!sequence) {
        return "L";
    }
    // Compared as unsigned: casting a huge sequence to a signed type could turn it negative and
    // slip it under the limit.
    if (*sequence > static_cast<std::uint64_t>(evidenceIntegerLimit)) {
        return ">9999999999";
    }
    return "#" + std::to_string(*sequence);
}

std::string evidenceKind(const std::optional<PillRow::Kind>& kind) {
    return kind ? std::string(kind->rawValue()) : "-";
}

std::string evidenceDisplay(const std::optional<std::uint32_t>& display) {
    return display ? std::to_string(*display) : "-";
}

// The wall time of day in UTC, "HH:mm:ss.SSS".
std::string evidenceTimeOfDay(const platform::Date& wall) {
    constexpr std::int64_t millisecondsPerDay = 86'400'000;
    std::int64_t milliseconds = wall.millisecondsSince1970() % millisecondsPerDay;
    // The remainder takes the sign of the dividend, so an instant before 1970 comes out negative.
    // One millisecond before 1970 becomes 86,399,999 and prints 23:59:59.999.
    if (milliseconds < 0) {
        milliseconds += millisecondsPerDay;
    }
    // Division and remainder run left to right: 3,723,004 gives 1 hour, 62 % 60 = 2 minutes, 3723
    // % 60 = 3 seconds and 4 milliseconds, printed 01:02:03.004.
    return fmt::format("{:02}:{:02}:{:02}.{:03}", milliseconds / 3'600'000, milliseconds / 60'000 % 60,
                       milliseconds / 1000 % 60, milliseconds % 1000);
}

std::string evidenceFrontWindow(const FrontWindow& window) {
    return " L=" + evidenceBounded(window.level) + " a=" + IndicatorEvidence::unit(window.alpha) +
           " cg=" + IndicatorEvidence::rect(window.bounds);
}

// Each state has its own wording, so a missing panel is told apart from an order that could not be
// had. The front window is added only when the sample holds one.
std::string evidenceOrder(const WindowOrder& order) {
    if (const auto* present = order.get<WindowOrder::Present>()) {
        return "order: present front=" + evidenceBounded(present->frontCount) +
               (present->first ? evidenceFrontWindow(*present->first) : std::string());
    }
    if (order.get<WindowOrder::PanelMissing>()) {
        return "order: panelMissing front=?";
    }
    return "order: unavailable";
}

std::string evidencePair(double x, double y) {
    return "(" + IndicatorEvidence::point(x) + "," + IndicatorEvidence::point(y) + ")";
}

// Appends nine lines whatever the snapshot lacks: an absent content, layer or presentation still
// takes its line, as "none". The position of a line therefore does not depend on the sample.
void appendSnapshotLines(std::vector<std::string>& lines, const PillSnapshot& pill,
                         platform::Clock::TimePoint mainAt) {
    using Evidence = IndicatorEvidence;
    lines.push_back("pill: at=" + Evidence::age(pill.at, mainAt) + " live=" + evidenceKind(pill.liveKind) +
                    " drawn=" + evidenceKind(pill.drawnKind) + " shown=" + evidenceFlag(pill.isShown) +
                    " gen=" + evidenceBounded(pill.generation) + " wasL=" + evidenceFlag(pill.wasListening) +
                    " notch=" + evidenceFlag(pill.notch) +
                    " fallback=" + (pill.fallback ? std::string(pill.fallback->rawValue()) : "-") +
                    " display=" + evidenceDisplay(pill.displayID));
    lines.push_back("pill marks: " + Evidence::marks(pill.marks, mainAt));
    const PillLifecycle& life = pill.life;
    // Events print with their own generation, to be read against `gen=` on the pill line.
    lines.push_back("life: appear=" + Evidence::event(life.appeared, mainAt) + " " +
                    evidenceKind(life.appearedKind) + " change=" + Evidence::event(life.kindChanged, mainAt) +
                    " " + evidenceKind(life.changedKind) +
                    " fadeStart=" + Evidence::event(life.fadeStarted, mainAt) +
                    " fadeEnd=" + Evidence::event(life.fadeEnded, mainAt) +
                    " fadeStale=" + Evidence::event(life.fadeEndedStale, mainAt));
    const PanelSample& panel = pill.panel;
    lines.push_back(
        "panel: win=" + evidenceBounded(panel.windowNumber) + " vis=" + evidenceFlag(panel.isVisible) +
        " alpha=" + Evidence::unit(panel.alpha) + " level=" + evidenceBounded(panel.level) +
        " ak=" + Evidence::rect(panel.frame) + " occlVis=" + evidenceFlag(panel.occlusionVisible) +
        " space=" + evidenceFlag(panel.onActiveSpace) + " scale=" + Evidence::point(panel.backingScale) +
        " appHidden=" + evidenceFlag(panel.appHidden) + " active=" + evidenceFlag(panel.appActive) +
        " policy=" + evidenceBounded(panel.activationPolicy));
    // `n=` is the sampled count while at most three screens are listed, so a reader can tell when
    // some were left out.
    std::string screens = "screens: n=" + evidenceBounded(panel.screenCount);
    for (std::size_t index = 0; index < panel.screens.size() && index < 3; ++index) {
        const ScreenSample& screen = panel.screens[index];
        screens +=
            " " + screen.roles + " " + evidenceDisplay(screen.id) + " ak=" + Evidence::rect(screen.frame);
    }
    lines.push_back(std::move(screens));
    if (panel.contentFrame) {
        // An absent alpha is passed as -1, which unit prints as "bad" rather than as a believable
        // number; an absent hidden flag prints as 0.
        lines.push_back("content: window=" + Evidence::rect(*panel.contentFrame) +
                        " hidden=" + evidenceFlag(panel.contentHidden.value_or(false)) +
                        " alpha=" + Evidence::unit(panel.contentAlpha.value_or(-1)));
    } else {
        lines.push_back("content: none");
    }
    lines.push_back("layer: " + (panel.layer ? Evidence::layer(*panel.layer) : std::string("none")));
    lines.push_back("present: " +
                    (panel.presentation ? Evidence::layer(*panel.presentation) : std::string("none")));
    lines.push_back(evidenceOrder(panel.order));
}

} // namespace

// Signed whole milliseconds from `mainAt`: "-" followed by digits is earlier, "+" is the same
// instant or later, and a bare "-" means there is no instant.
std::string IndicatorEvidence::age(const std::optional<platform::Clock::TimePoint>& instant,
                                   platform::Clock::TimePoint mainAt) {
    if (!instant) {
        return "-";
    }
    std::int64_t nanoseconds = 0;
    // Overflow in a plain signed subtraction would be undefined. When the difference does not fit,
    // comparing the two instants still gives its direction.
    if (__builtin_sub_overflow(instant->time_since_epoch().count(), mainAt.time_since_epoch().count(),
                               &nanoseconds)) {
        return *instant > mainAt ? ">99999999" : "<-99999999";
    }
    // Seconds and remainder are converted apart, which loses less precision than turning one large
    // nanosecond count into a double. Both truncate toward zero and so agree in sign: -1,500,000
    // ns splits into 0 s and -1,500,000 ns, makes -1.5 ms and prints "-1".
    const std::int64_t seconds = nanoseconds / 1'000'000'000;
    const std::int64_t remainder = nanoseconds % 1'000'000'000;
    const double milliseconds = static_cast<double>(seconds) * 1000 + static_cast<double>(remainder) / 1e6;
    if (!std::isfinite(milliseconds)) {
        return "nan";
    }
    if (milliseconds > 99'999'999) {
        return ">99999999";
    }
    if (milliseconds < -99'999'999) {
        return "<-99999999";
    }
    // The sign is written separately from the truncated size, so 0.4 ms before `mainAt` prints
    // "-0" and still reads as earlier.
    const auto whole = static_cast<std::int64_t>(std::trunc(std::abs(milliseconds)));
    return (milliseconds < 0 ? "-" : "+") + std::to_string(whole);
}

// Sequence, kind and age, parted by spaces; an absent mark is a single "-".
std::string IndicatorEvidence::mark(const std::optional<IndicatorMarks::Mark>& mark,
                                    platform::Clock::TimePoint mainAt) {
    if (!mark) {
        return "-";
    }
    return evidenceSequence(mark->sequence) + " " + std::string(mark->kind.rawValue()) + " " +
           age(mark->at, mainAt);
}

std::string IndicatorEvidence::marks(const IndicatorMarks& marks, platform::Clock::TimePoint mainAt) {
    return "latest=" + mark(marks.latest(), mainAt) + " listen=" + mark(marks.listen(), mainAt) +
           " done=" + mark(marks.done(), mainAt);
}

// Generation 7, 120 ms before `mainAt`, prints "7@-120".
std::string IndicatorEvidence::event(const std::optional<PillLifecycle::Event>& event,
                                     platform::Clock::TimePoint mainAt) {
    if (!event) {
        return "-";
    }
    return evidenceBounded(event->generation) + "@" + age(event->at, mainAt);
}

std::string IndicatorEvidence::unit(double value) {
    // Written as a negated range so that NaN, which fails every comparison, is caught as well;
    // testing for below 0 or above 1 would let it through.
    if (!(value >= 0 && value <= 1)) {
        return "bad";
    }
    // Adding zero turns a negative zero into zero.
    return fmt::format("{:.3f}", value + 0.0);
}

std::string IndicatorEvidence::point(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // Rounded before the limits are tested: 99,999.96 becomes 100,000 and prints ">1e5" instead of
    // a longer number. Infinities end in the same two markers.
    const double rounded = std::round(value * 10) / 10;
    if (rounded >= 100000) {
        return ">1e5";
    }
    if (rounded <= -100000) {
        return "<-1e5";
    }
    return fmt::format("{:.1f}", rounded);
}

std::string IndicatorEvidence::rect(const platform::Rect& rect) {
    return "(" + point(rect.x) + "," + point(rect.y) + "," + point(rect.width) + "," + point(rect.height) +
           ")";
}

std::string IndicatorEvidence::transform(const LayerSample::Transform& transform) {
    // The match is exact, so a transform that differs from identity by a tiny amount is written
    // out, even if its numbers then look like identity.
    if (transform == LayerSample::identity) {
        return "I";
    }
    std::string text;
    for (std::size_t index = 0; index < transform.size(); ++index) {
        if (index > 0) {
            text += ",";
        }
        // Rounding first sends 999.9996 to 1000 and so to "big", which also stands for NaN and
        // infinities.
        const double rounded = std::round(transform[index] * 1000) / 1000;
        text += std::isfinite(rounded) && std::abs(rounded) < 1000 ? fmt::format("{:.3f}", rounded) : "big";
    }
    return text;
}

// The layer and its presentation both go through here, so their two lines can be compared field by
// field.
std::string IndicatorEvidence::layer(const LayerSample& layer) {
    return "bounds=" + rect(layer.bounds) + " superPos=" + evidencePair(layer.position.x, layer.position.y) +
           " anchorUnit=" + evidencePair(layer.anchorPoint.x, layer.anchorPoint.y) +
           " opacity=" + unit(static_cast<double>(layer.opacity)) +
           " hidden=" + evidenceFlag(layer.isHidden) + " t=" + transform(layer.transform);
}

// The header carries the time of day and what was learned after the producer answered; the
// producer's, the app's and the pill's lines follow. Newlines go between lines only, so the text
// does not end with one.
std::string IndicatorEvidence::rendered() const {
    std::vector<std::string> lines;
    lines.push_back("Indicator v1 UTC=" + evidenceTimeOfDay(wall) + " main>producerRet>appAfter ms@main" +
                    " ret=" + age(producerReturnedAt, mainAt) + " subs=" + evidenceBounded(subscribers) +
                    " appAfter=" + evidenceSequence(appAfter));
    lines.push_back("producer: " + marks(producer, mainAt));
    lines.push_back("app: " + marks(app, mainAt));
    if (pill) {
        appendSnapshotLines(lines, *pill, mainAt);
    } else {
        lines.push_back("pill: unavailable");
    }
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            text += "\n";
        }
        text += lines[index];
    }
    return text;
}

// `state` is captured by reference and read again when the producer has answered, so it must live
// until `completion` has run.
void gatherIndicatorEvidence(const AppState& state, std::function<std::optional<PillSnapshot>()> snapshot,
                             std::function<ProducerEvidence()> producer, platform::Executor& executor,
                             platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock,
                             std::function<platform::Date()> wallNow,
                             std::function<void(IndicatorEvidence)> completion) {
    auto evidence = std::make_shared<IndicatorEvidence>();
    // Taken before the other samples, as the zero point of the ages; what is sampled after it may
    // show a small positive age.
    evidence->mainAt = continuousClock->now();
    evidence->wall = wallNow();
    evidence->app = state.dictationMarks;
    // With no snapshot function the pill stays empty and the report says "pill: unavailable".
    evidence->pill = snapshot ? snapshot() : std::nullopt;
    // Nothing expires this: the state outlives the call.
    auto alive = std::make_shared<int>(0);
    awaitStep(
        executor, queue, alive, [producer = std::move(producer)] { return producer(); },
        [&state, evidence, alive, clock = std::move(continuousClock),
         completion = std::move(completion)](Awaited<ProducerEvidence>& answer) {
            try {
                // get rethrows what the producer threw, so a failure skips both assignments below.
                ProducerEvidence& producerEvidence = answer.get();
                evidence->producer = std::move(producerEvidence.marks);
                evidence->subscribers = producerEvidence.subscribers;
            } catch (...) {
                // The report never fails: a controller that cannot answer leaves its marks empty.
            }
            // Outside the try, so the return time is recorded for a failed answer too.
            evidence->producerReturnedAt = clock->now();
            // A second look at the app's marks: set against the earlier copy in `app`, it shows
            // whether they moved on while the producer was answering. No latest mark and a mark
            // without a sequence both leave appAfter empty.
            const auto& latest = state.dictationMarks.latest();
            evidence->appAfter = latest ? latest->sequence : std::nullopt;
            // The evidence is moved out here, so nothing may read it afterwards.
            completion(std::move(*evidence));
        });
}

} // namespace tamsel::app
