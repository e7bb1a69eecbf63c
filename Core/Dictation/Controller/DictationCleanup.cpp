/*
 * Sets the limits for a dictation's cloud cleanup: a deadline that grows with the text, and a
 * bounded list of trimmed terms.
 */
#include "Core/Dictation/Controller/DictationCleanup.h"

#include <chrono>

#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"

namespace tamsel::DictationCleanup {

namespace {

constexpr std::size_t cleanupVocabularyTerms = 500;
constexpr std::size_t cleanupTermLength = 100;

} // namespace

platform::Clock::TimePoint deadline(platform::Clock::TimePoint localReady, const std::string& text) {
    const auto units = static_cast<std::int64_t>(platform::utf16Length(text));
    // Adding 1 before halving rounds up: 1001 units give 501 ms, so the deadline is 4.501 s after
    // localReady.
    return localReady + std::chrono::seconds(4) + std::chrono::milliseconds((units + 1) / 2);
}

std::optional<std::vector<std::string>> vocabulary(const std::vector<VocabularyEntry>& entries) {
    std::vector<std::string> terms;
    for (const VocabularyEntry& entry : entries) {
        // Counts accepted terms, so blank or overlong entries do not use up the limit.
        if (terms.size() == cleanupVocabularyTerms) {
            break;
        }
        const std::string_view term = platform::trimmingWhitespace(entry.term);
        if (!term.empty() && platform::utf16Length(term) <= cleanupTermLength) {
            terms.emplace_back(term);
        }
    }
    return terms.empty() ? std::nullopt : std::optional(std::move(terms));
}

} // namespace tamsel::DictationCleanup
