// The exported C functions. Each checks its arguments, calls one inner operation and hands
// back a copy the caller owns. No exception may cross into C: one that escapes an inner
// operation (exhausted memory) is an internal failure and ends the process.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Utf8.h"
#include "textnorm/include/textnorm.h"
#include "textnorm/src/Fatal.h"
#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/fst/Languages.h"
#include "textnorm/src/itn/en/SpokenToWritten.h"
#include "textnorm/src/lib/LibraryVersion.h"
#include "textnorm/src/tn/WrittenToSpoken.h"

namespace {

// The span limit passed on when the caller gives none, or gives 0.
constexpr std::size_t defaultMaxSpanTokens = 16;

// None for a null pointer or malformed UTF-8. The view borrows the caller's NUL-terminated buffer,
// so it is good just while that buffer lives.
std::optional<std::string_view> utf8Argument(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view view(text);
    if (!platform::isValidUtf8(view)) {
        return std::nullopt;
    }
    return view;
}

// A result with an inner NUL would be cut short by the caller, so it is refused.
char* ownedCopy(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        return nullptr;
    }
    // Allocated with malloc because nemo_free_string releases it with free. The extra byte holds
    // the terminating NUL, so even an empty result has one byte.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        textnorm::fatal("out of memory");
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Runs the body at once and returns what it returns, void included. The catch branches return no
// value, so they rely on fatal ending the process; noexcept is the last barrier for anything
// thrown while an error is handled.
template <typename Body> auto guarded(Body body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& error) {
        textnorm::fatal(error.what());
    } catch (...) {
        textnorm::fatal("unknown exception");
    }
}

// Calls operation with the validated text and returns its result as an owned C string.
template <typename Operation> char* normalizeText(const char* text, Operation operation) {
    // Capturing by reference works because guarded runs the body before it returns. A null result
    // means the input was refused or the output held an inner NUL.
    return guarded([&]() -> char* {
        const auto input = utf8Argument(text);
        return input ? ownedCopy(operation(*input)) : nullptr;
    });
}

using LanguageEntry = std::string (*)(std::string_view);

// Codes must match exactly: «EN» or «en-US» finds no entry.
std::optional<LanguageEntry> languageEntry(std::string_view code) {
    struct Language {
        std::string_view code;
        LanguageEntry normalize;
    };
    static constexpr Language languages[] = {
        {"en", textnorm::fst::en::normalize}, {"zh", textnorm::fst::zh::normalize},
        {"ja", textnorm::fst::ja::normalize}, {"fr", textnorm::fst::fr::normalize},
        {"es", textnorm::fst::es::normalize}, {"de", textnorm::fst::de::normalize},
        {"hi", textnorm::fst::hi::normalize},
    };
    for (const Language& language : languages) {
        if (language.code == code) {
            return language.normalize;
        }
    }
    return std::nullopt;
}

} // namespace

extern "C" {

char* nemo_normalize(const char* text) {
    return normalizeText(text,
                         [](std::string_view input) { return textnorm::normalize_inner(input, false); });
}

// The same operation as the variant with options, with the limit at its default and both switches
// off.
char* nemo_normalize_sentence(const char* text) {
    return normalizeText(text, [](std::string_view input) {
        return textnorm::normalize_sentence_inner(input, defaultMaxSpanTokens, false, false);
    });
}

char* nemo_normalize_sentence_with_options(const char* text, int32_t aviation, uint32_t max_span_tokens,
                                           int32_t keep_second) {
    // Replaced here because the inner operation takes 0 as 1, while in this interface 0 asks for
    // the default: 0 becomes 16, 1 stays 1.
    const std::size_t maxSpan = max_span_tokens == 0 ? defaultMaxSpanTokens : max_span_tokens;
    return normalizeText(text, [&](std::string_view input) {
        return textnorm::normalize_sentence_inner(input, maxSpan, aviation != 0, keep_second != 0);
    });
}

char* nemo_tn_normalize(const char* text) {
    return normalizeText(text, textnorm::tn::tn_normalize);
}

char* nemo_tn_normalize_sentence(const char* text) {
    return normalizeText(text, [](std::string_view input) {
        return textnorm::tn::tn_normalize_sentence_with_max_span(input, defaultMaxSpanTokens);
    });
}

// Null stands for a bad text, a bad code and an unknown language alike, so the caller cannot tell
// them apart.
char* nemo_tn_fst(const char* text, const char* lang) {
    return guarded([&]() -> char* {
        const auto input = utf8Argument(text);
        const auto code = utf8Argument(lang);
        if (!input || !code) {
            return nullptr;
        }
        const auto normalize = languageEntry(*code);
        return normalize ? ownedCopy((*normalize)(*input)) : nullptr;
    });
}

// A null or malformed argument makes the call do nothing, with no sign to the caller.
void nemo_add_rule(const char* spoken, const char* written) {
    guarded([&] {
        const auto spokenForm = utf8Argument(spoken);
        const auto writtenForm = utf8Argument(written);
        if (spokenForm && writtenForm) {
            textnorm::custom_rules::add_rule(*spokenForm, *writtenForm);
        }
    });
}

bool nemo_remove_rule(const char* spoken) {
    return guarded([&] {
        const auto spokenForm = utf8Argument(spoken);
        // The && both guards the dereference and turns the optional into a bool, which becomes the
        // return type guarded deduces.
        return spokenForm && textnorm::custom_rules::remove_rule(*spokenForm);
    });
}

void nemo_clear_rules(void) {
    guarded([] { textnorm::custom_rules::clear_rules(); });
}

size_t nemo_rule_count(void) {
    return guarded([] { return textnorm::custom_rules::rule_count(); });
}

// Takes a pointer returned by the normalizing functions above, once each; null is accepted.
void nemo_free_string(char* s) {
    if (s == nullptr) {
        return;
    }
    // In bounds even for an empty result, whose buffer holds the terminating NUL.
    s[0] = '\0';
    std::free(s);
}

// Points at a constant with static storage, so the caller must not pass it to nemo_free_string.
const char* nemo_version(void) {
    return textnorm::libraryVersion;
}

} // extern "C"
