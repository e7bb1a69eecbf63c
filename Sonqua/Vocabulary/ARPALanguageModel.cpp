/*
 * Parses an ARPA n-gram text file into hash maps and scores a word after an optional previous word
 * from them. Loading is one forward pass steered by the current section: header lines set it, and
 * it decides whether a data line is stored or passed over. Logarithms are converted from base 10
 * on the way in, so scoring only has to add.
 */
#include "Sonqua/Vocabulary/ARPALanguageModel.h"

#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/Internal/ARPALineReader.h"

namespace sonqua {

namespace {

const AppLogger& arpaLogger() {
    static const AppLogger shared("ARPALanguageModel");
    return shared;
}

// The fields of a line, split at runs of spaces and tabs.
std::vector<std::string_view> arpaFields(std::string_view line) {
    // The views point into the caller's line and must not outlive it.
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t begin = line.find_first_not_of(" \t", position);
        if (begin == std::string_view::npos) {
            break;
        }
        // find_first_of gives npos when the field runs to the end of the line; min turns that into
        // the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
        fields.push_back(line.substr(begin, end - begin));
        position = end;
    }
    return fields;
}

// The whole field as a decimal floating-point number; a leading "+" is allowed.
std::optional<float> arpaNumber(std::string_view field) {
    // from_chars accepts no leading plus, so it is removed here. Without the test for a second
    // sign, "+-1.5" would lose its plus and parse as -1.5.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
        field.remove_prefix(1);
    }
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Comparing the end pointer rejects trailing text: "1.5x" stops after "1.5" and yields
    // nothing.
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// backoffField is the index just after the words: 2 in a unigram line, 3 in a bigram line. The
// line "-1.0 hello -0.5" gives logProb -2.3025851 and backoff about -1.1513.
ARPALanguageModel::Entry arpaEntry(float log10Probability, const std::vector<std::string_view>& fields,
                                   std::size_t backoffField) {
    const float backoff =
        fields.size() > backoffField ? arpaNumber(fields[backoffField]).value_or(0.0f) : 0.0f;
    return {.logProb = log10Probability * ARPALanguageModel::log10ToNat,
            .backoff = backoff * ARPALanguageModel::log10ToNat};
}

} // namespace

ARPAError ARPAError::cannotOpen(std::filesystem::path path) {
    const std::string description = "Cannot open ARPA file: " + path.string();
    return {Case::cannotOpen, description, std::move(path)};
}

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    // With an error_code a failing status query does not throw; the path then counts as no folder,
    // and opening it decides.
    std::error_code ignored;
    // A folder opens but cannot be read.
    std::ifstream handle;
    if (!std::filesystem::is_directory(file, ignored)) {
        handle.open(file, std::ios::binary);
    }
    if (!handle.is_open()) {
        throw ARPAError::cannotOpen(file);
    }
    ARPALineReader reader(std::move(handle));
    ARPALanguageModel model;
    std::string section;
    while (const std::optional<std::string> line = reader.nextLine()) {
        if (line->empty() || line->starts_with("\\data\\")) {
            continue;
        }
        if (*line == "\\end\\") {
            break;
        }
        if (line->starts_with('\\')) {
            // A header such as "\3-grams:" is stored too. Neither branch below matches it, which
            // is how higher orders are read past.
            section = *line;
            continue;
        }
        if (line->starts_with("ngram ")) {
            continue;
        }
        const std::vector<std::string_view> fields = arpaFields(*line);
        const std::optional<float> probability = arpaNumber(fields.front());
        if (!probability) {
            arpaLogger().warning("Skipping malformed ARPA line: " + *line);
            continue;
        }
        if (section == "\\1-grams:" && fields.size() >= 2) {
            // Assigning through the index lets a later line for the same word replace an earlier
            // one.
            model.unigrams[std::string(fields[1])] = arpaEntry(*probability, fields, 2);
        } else if (section == "\\2-grams:" && fields.size() >= 3) {
            model.bigrams[std::string(fields[1])][std::string(fields[2])] =
                arpaEntry(*probability, fields, 3);
        }
    }
    return model;
}

float ARPALanguageModel::score(const std::string& word, const std::optional<std::string>& prev) const {
    // Stays 0 without a previous word or when that word is unknown. With no stored bigram, a
    // previous back-off of -0.5 and a unigram of -4.0 give -4.5; if the word is unknown too, the
    // result is -23.526.
    float backoff = 0;
    if (prev) {
        if (const auto following = bigrams.find(*prev); following != bigrams.end()) {
            if (const auto bigram = following->second.find(word); bigram != following->second.end()) {
                return bigram->second.logProb;
            }
        }
        if (const auto previous = unigrams.find(*prev); previous != unigrams.end()) {
            backoff = previous->second.backoff;
        }
    }
    const auto unigram = unigrams.find(word);
    return backoff + (unigram != unigrams.end() ? unigram->second.logProb : unkLogProb);
}

} // namespace sonqua
