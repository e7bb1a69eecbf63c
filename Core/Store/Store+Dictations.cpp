// Dictation history and the user's vocabulary.

#include "Core/Store/Store.h"

#include <string>

#include "Core/Model/Ask.h"

namespace tamsel {

void Store::insert(const Dictation& dictation) const {
    write([&](Database& database) { Records::insertDictation(dictation, database); });
}

std::vector<Dictation> Store::recentDictations(std::int64_t limit,
                                               const std::optional<platform::Date>& since) const {
    return read([&](Database& database) { return Records::fetchRecentDictations(database, limit, since); });
}

// Turns the words into one prefix expression and returns the matching dictations newest first, not
// by rank. If the words are "road" and "map" and both pass as search words, the expression is
// "road* map*".
std::vector<Dictation> Store::dictations(const std::vector<std::string>& words, std::int64_t limit,
                                         const std::optional<platform::Date>& since) const {
    if (words.empty()) {
        return {};
    }
    // Search words pass through unchanged; anything else is cut down to search words,
    // so the caller's text never acts as an operator of the index.
    std::string joined;
    for (const std::string& word : words) {
        joined += word;
        joined += ' ';
    }
    // Every term must occur in the dictation's one index row (the index's implicit AND).
    std::string expression;
    // Runs over the joined text, so the terms are what Ask::keywords finds there and needn't pair
    // up with the entries of `words`.
    for (const std::string& word : Ask::keywords(joined)) {
        if (!expression.empty()) {
            expression += ' ';
        }
        expression += word;
        expression += '*';
    }
    // The words given may hold no search word at all, so this is checked again after the cut; an
    // empty expression never reaches MATCH.
    if (expression.empty()) {
        return {};
    }
    // `since` is bound twice: the first placeholder switches the date filter off when it's NULL,
    // the second is the bound itself. The kind test keeps to the dictation rows of an index that
    // meetings share.
    return read([&](Database& database) {
        std::vector<Dictation> result;
        for (const Row& row : database.fetchAll(
                 "SELECT dictation.* FROM dictation JOIN search_index ON dictation.id = search_index.ref_id "
                 "WHERE search_index MATCH ? AND search_index.kind = 'dictation' "
                 "AND (? IS NULL OR dictation.created_at >= ?) ORDER BY dictation.created_at DESC LIMIT ?",
                 {expression, since, since, limit})) {
            result.push_back(Records::dictation(row));
        }
        return result;
    });
}

void Store::deleteDictation(const platform::UUID& dictationID) const {
    write([&](Database& database) { Records::deleteDictation(dictationID, database); });
}

std::vector<VocabularyEntry> Store::vocabulary() const {
    return read([](Database& database) { return Records::fetchVocabulary(database); });
}

// The id is made here and returned with the entry, so the caller can pass it to
// deleteVocabularyEntry later.
VocabularyEntry Store::insertVocabularyEntry(std::string term, std::optional<std::string> spoken) const {
    VocabularyEntry entry{platform::UUID::random(), std::move(term), std::move(spoken)};
    write([&](Database& database) { Records::insertVocabularyEntry(entry, database); });
    return entry;
}

void Store::deleteVocabularyEntry(const platform::UUID& entryID) const {
    write([&](Database& database) { database.execute("DELETE FROM vocabulary WHERE id = ?", {entryID}); });
}

} // namespace tamsel
