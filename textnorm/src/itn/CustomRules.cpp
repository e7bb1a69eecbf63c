/*
 * Keeps one process-wide list of spoken and written pairs behind a reader-writer lock: changes
 * take it exclusively, lookups and counting share it. Adding, removing and parsing all lower-case
 * the spoken text, but only parsing trims it. A rule added as "Foo Bar" is therefore found by the
 * span " FOO bar ".
 */
#include "textnorm/src/itn/CustomRules.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::custom_rules {

namespace {

struct Rule {
    // Lower-cased and otherwise as given: a key with outer spaces never matches a
    // trimmed span.
    std::string spoken;
    // Returned exactly as given, with no change of case or trimming.
    std::string written;
};

// No two rules share a spoken form, because adding searches and appends under one exclusive lock.
struct RuleList {
    std::shared_mutex lock;
    std::vector<Rule> rules;
};

// Created on first use and never destroyed, so that calls during process exit
// still find it.
RuleList& CUSTOM_RULES() {
    static RuleList* const list = new RuleList;
    return *list;
}

} // namespace

void add_rule(std::string_view spoken, std::string_view written) {
    // Lower-cased before locking, which keeps the locked stretch short.
    std::string key = itn::lower(spoken);
    RuleList& list = CUSTOM_RULES();
    std::unique_lock guard(list.lock);
    const auto existing = std::find_if(list.rules.begin(), list.rules.end(),
                                       [&](const Rule& rule) { return rule.spoken == key; });
    if (existing != list.rules.end()) {
        existing->written = std::string(written);
        return;
    }
    list.rules.push_back(Rule{std::move(key), std::string(written)});
}

bool remove_rule(std::string_view spoken) {
    const std::string key = itn::lower(spoken);
    RuleList& list = CUSTOM_RULES();
    std::unique_lock guard(list.lock);
    return std::erase_if(list.rules, [&](const Rule& rule) { return rule.spoken == key; }) > 0;
}

void clear_rules() {
    RuleList& list = CUSTOM_RULES();
    std::unique_lock guard(list.lock);
    list.rules.clear();
}

std::size_t rule_count() {
    RuleList& list = CUSTOM_RULES();
    std::shared_lock guard(list.lock);
    return list.rules.size();
}

std::optional<std::string> parse(std::string_view span) {
    const std::string lowered = itn::lower(span);
    // A view into the lowered copy, which must live until the search ends.
    const std::string_view key = platform::trimmingWhitespace(lowered);
    RuleList& list = CUSTOM_RULES();
    std::shared_lock guard(list.lock);
    for (const Rule& rule : list.rules) {
        if (rule.spoken == key) {
            // Copied while the lock is still held, since another thread may change or remove the
            // rule afterwards.
            return rule.written;
        }
    }
    return std::nullopt;
}

} // namespace textnorm::custom_rules
