#include "Platform/Text/NumberSpellOut.h"

#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/rbnf.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

namespace {

// ICU does not promise that one rule-based formatter may format on several threads at once, so the
// shared one formats under a lock.
std::mutex formatterMutex;

// Null when ICU cannot build it; every call then answers nothing.
const icu::RuleBasedNumberFormat* sharedFormatter() {
    static const std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT,
                                                                 icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return formatter.get();
}

} // namespace

std::optional<std::string> NumberSpellOut::spellOut(std::int64_t value) {
    const icu::RuleBasedNumberFormat* formatter = sharedFormatter();
    if (formatter == nullptr) {
        return std::nullopt;
    }
    icu::UnicodeString words;
    icu::FieldPosition position;
    {
        const std::lock_guard lock(formatterMutex);
        formatter->format(static_cast<int64_t>(value), words, position);
    }
    if (words.isBogus() || words.isEmpty()) {
        return std::nullopt;
    }
    return icu_support::toUtf8(words);
}

} // namespace platform
