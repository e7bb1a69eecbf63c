#include "Platform/Text/NumberSpellOut.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/rbnf.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

namespace {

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
    formatter->format(static_cast<int64_t>(value), words, position);
    if (words.isBogus() || words.isEmpty()) {
        return std::nullopt;
    }
    return icu_support::toUtf8(words);
}

} // namespace platform
