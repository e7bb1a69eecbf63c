/*
 * Records when dictation states were passed and prints those marks for the diagnostics. record()
 * replaces the latest mark, then decides whether the new one also begins a listening phase or
 * reaches an outcome; description() prints all three marks with their age at one common moment.
 */
#include "Core/Dictation/IndicatorMarks.h"

#include <array>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

constexpr std::array<std::pair<IndicatorMarks::Kind::Case, std::string_view>, 7> kindNames{{
    {IndicatorMarks::Kind::idle, "idle"},
    {IndicatorMarks::Kind::listening, "listening"},
    {IndicatorMarks::Kind::transcribing, "transcribing"},
    {IndicatorMarks::Kind::pasted, "pasted"},
    {IndicatorMarks::Kind::copied, "copied"},
    {IndicatorMarks::Kind::failed, "failed"},
    {IndicatorMarks::Kind::cancelled, "cancelled"},
}};

constexpr std::uint64_t largestPrintedSequence = 9'999'999'999;

std::string markText(const std::optional<IndicatorMarks::Mark>& mark, platform::Clock::TimePoint now) {
    if (!mark) {
        return "-";
    }
    // A mark without a number reads "#L listening 0.250s".
    std::string number = "L";
    if (mark->sequence) {
        number =
            *mark->sequence > largestPrintedSequence ? ">9999999999" : fmt::format("{}", *mark->sequence);
    }
    const double age = std::chrono::duration<double>(now - mark->at).count();
    return fmt::format("#{} {} {:.3f}s", number, mark->kind.rawValue(), age);
}

} // namespace

IndicatorMarks::Kind IndicatorMarks::Kind::of(const DictationState& state) {
    // The dereference relies on kindNames holding each case name of DictationState, so a new state
    // needs a row there.
    return *fromRawValue(state.caseName());
}

std::optional<IndicatorMarks::Kind> IndicatorMarks::Kind::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Kind>(kindNames, rawValue);
}

std::string_view IndicatorMarks::Kind::rawValue() const {
    return platform::raw_values::nameOf(kindNames, value_);
}

void IndicatorMarks::record(const DictationState& state, std::optional<std::uint64_t> sequence,
                            platform::Clock::TimePoint at) {
    // Marks without a number are not compared, so each of them is stamped anew.
    if (sequence && latest_ && latest_->sequence == sequence) {
        return;
    }
    const Mark mark{sequence, Kind::of(state), at};
    // The latest mark moves even when the others do not. After #11 listening, #12 listening gives
    // latest=#12 but listen stays #11, as kind and numbering are unchanged. After an unnumbered
    // listening mark, #12 moves listen too.
    const std::optional<Mark> previous = std::exchange(latest_, mark);
    if (!sequence || (previous && previous->kind == mark.kind && previous->sequence)) {
        return;
    }
    switch (mark.kind.value()) {
    case Kind::listening:
        listen_ = mark;
        break;
    case Kind::pasted:
    case Kind::copied:
    case Kind::failed:
        done_ = mark;
        break;
    // The remaining kinds, idle, transcribing and cancelled, show up in the latest mark alone.
    default:
        break;
    }
}

std::string IndicatorMarks::description(platform::Clock::TimePoint now) const {
    return fmt::format("latest={} listen={} done={}", markText(latest_, now), markText(listen_, now),
                       markText(done_, now));
}

} // namespace tamsel
