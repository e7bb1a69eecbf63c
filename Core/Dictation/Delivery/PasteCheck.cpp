/*
 * Polls a field after a paste and judges the outcome from the texts it read. A read that meets the
 * condition ends the wait at once; otherwise the loop runs to its deadline. By then `changed`
 * tells whether any read differed from `before`, while `unchanged` speaks for the last read alone.
 */
#include "Core/Dictation/Delivery/PasteCheck.h"

#include <chrono>

#include "Platform/Concurrency/Clock.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 1s;
constexpr auto interval = 25ms;

} // namespace

PasteCheck::PasteCheck(FieldReader read, std::shared_ptr<platform::Clock> clock)
    : read_(std::move(read)), clock_(std::move(clock)) {}

PasteCheck::Outcome PasteCheck::await(const std::string& before, const Shown& shown,
                                      std::stop_token stop) const {
    const platform::Clock::TimePoint deadline = clock_->now() + patience;
    bool unchanged = false;
    bool changed = false;
    for (;;) {
        const std::optional<std::string> text = read_();
        if (text && *text != before) {
            if (!shown || shown(*text)) {
                return Outcome::delivered;
            }
            changed = true;
        }
        // A field that stops answering (the focus moved, say) tells nothing.
        unchanged = text.has_value() && *text == before;
        // Tested after the read, so the field is read at least once, and once more at or past the
        // deadline.
        if (clock_->now() >= deadline) {
            break;
        }
        if (!clock_->sleepFor(interval, stop)) {
            return Outcome::unknown;
        }
    }
    // One differing read is enough, even if the field later went back to `before` or stopped
    // answering.
    if (changed) {
        return Outcome::partlyDelivered;
    }
    return unchanged ? Outcome::notDelivered : Outcome::unknown;
}

} // namespace tamsel
