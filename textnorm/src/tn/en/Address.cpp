/*
 * Reads a street address by cutting the span into words and commas and walking them once: house
 * number, optional direction, street name up to a street type, then a tail that must begin with a
 * comma. parse gives up at the first part that does not fit, so a partly matching span yields no
 * reading. The words gather in a list and are joined at the end, where commas get their spacing.
 */
#include "textnorm/src/tn/en/Address.h"

#include <unordered_map>
#include <vector>

#include "textnorm/src/text/Replace.h"
#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/NumberWords.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::tn::en::address {

namespace {

using Table = std::unordered_map<std::string_view, std::string_view>;

// Street types, looked up in ASCII lower case.
const Table& suffixes() {
    // Built on the first call and kept for the program's life; keys and values view string
    // literals, so results of lookup stay valid.
    static const Table table{
        {"st", "Street"},   {"ave", "Avenue"},      {"blvd", "Boulevard"}, {"rd", "Road"},
        {"dr", "Drive"},    {"ln", "Lane"},         {"ct", "Court"},       {"pl", "Place"},
        {"ter", "Terrace"}, {"cir", "Circle"},      {"way", "Way"},        {"pkwy", "Parkway"},
        {"hwy", "Highway"}, {"expy", "Expressway"}, {"sq", "Square"},      {"trl", "Trail"},
    };
    return table;
}

// Matched in upper case only. NE is also a state code, and position decides: Northeast right after
// the house number, Nebraska after a comma.
const Table& directions() {
    static const Table table{
        {"N", "North"},      {"S", "South"},      {"E", "East"},       {"W", "West"},
        {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"},
    };
    return table;
}

const Table& states() {
    static const Table table{
        {"AL", "Alabama"},        {"AK", "Alaska"},       {"AZ", "Arizona"},      {"AR", "Arkansas"},
        {"CA", "California"},     {"CO", "Colorado"},     {"CT", "Connecticut"},  {"DE", "Delaware"},
        {"FL", "Florida"},        {"GA", "Georgia"},      {"HI", "Hawaii"},       {"ID", "Idaho"},
        {"IL", "Illinois"},       {"IN", "Indiana"},      {"IA", "Iowa"},         {"KS", "Kansas"},
        {"KY", "Kentucky"},       {"LA", "Louisiana"},    {"ME", "Maine"},        {"MD", "Maryland"},
        {"MA", "Massachusetts"},  {"MI", "Michigan"},     {"MN", "Minnesota"},    {"MS", "Mississippi"},
        {"MO", "Missouri"},       {"MT", "Montana"},      {"NE", "Nebraska"},     {"NV", "Nevada"},
        {"NH", "New Hampshire"},  {"NJ", "New Jersey"},   {"NM", "New Mexico"},   {"NY", "New York"},
        {"NC", "North Carolina"}, {"ND", "North Dakota"}, {"OH", "Ohio"},         {"OK", "Oklahoma"},
        {"OR", "Oregon"},         {"PA", "Pennsylvania"}, {"RI", "Rhode Island"}, {"SC", "South Carolina"},
        {"SD", "South Dakota"},   {"TN", "Tennessee"},    {"TX", "Texas"},        {"UT", "Utah"},
        {"VT", "Vermont"},        {"VA", "Virginia"},     {"WA", "Washington"},   {"WV", "West Virginia"},
        {"WI", "Wisconsin"},      {"WY", "Wyoming"},
    };
    return table;
}

std::optional<std::string_view> lookup(const Table& table, std::string_view key) {
    const auto found = table.find(key);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

// What follows the first comma: state codes, ZIP codes, everything else as written.
std::string read_tail_token(std::string_view token) {
    if (token == ",") {
        return ",";
    }
    if (const auto state = lookup(states(), token)) {
        return std::string(*state);
    }
    // Exactly five digits count as a ZIP code; 62704-1234 has ten characters and stays as written.
    if (token.size() == 5 && all_digits(token)) {
        return spell_digits(token);
    }
    return std::string(token);
}

} // namespace

// 123 reads "one twenty three" and 1905 "nineteen zero five", the "oh" of the year reading being
// swapped word by word.
std::string read_house_number(std::uint32_t n) {
    const std::string year = date::verbalize_year(n);
    std::vector<std::string> words;
    for (std::string_view word : split(year, ' ')) {
        words.emplace_back(word == "oh" ? "zero" : word);
    }
    return join(words, " ");
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    // A span ending in punctuation, such as "12 Main St.", is declined, which leaves the closing
    // mark out of the reading.
    if (!text.empty() && !is_alnum(text.back())) {
        return std::nullopt;
    }
    // Padding makes each comma a token of its own. The tokens are views into spaced, which
    // therefore has to live as long as they do.
    const std::string spaced = replaceAll(text, ",", " , ");
    const auto tokens = split_white_space(spaced);
    if (tokens.size() < 2) {
        return std::nullopt;
    }
    // The whole first token must be digits that fit 32 bits, so 12B is declined.
    const auto houseNumber = parse_u32(tokens[0]);
    if (!houseNumber) {
        return std::nullopt;
    }
    std::vector<std::string> pieces{read_house_number(*houseNumber)};

    std::size_t next = 1;
    if (const auto direction = lookup(directions(), tokens[1])) {
        pieces.emplace_back(*direction);
        next = 2;
    }
    // "12 N" ends after its direction and has no street left to read.
    if (next >= tokens.size()) {
        return std::nullopt;
    }
    bool streetType = false;
    for (; next < tokens.size(); ++next) {
        const std::string_view token = tokens[next];
        // A comma before any street type means this is not a street name: "12 Main, Springfield"
        // is declined.
        if (token == ",") {
            return std::nullopt;
        }
        // The first street type ends the street name, even a name word such as Way.
        if (const auto suffix = lookup(suffixes(), ascii_lower(token))) {
            pieces.emplace_back(*suffix);
            streetType = true;
            // The break skips the loop's own increment; without this step the street type would be
            // the next token checked and fail the comma test below.
            ++next;
            break;
        }
        // A numbered street takes its ordinal reading if the ordinal converter accepts the token;
        // other name words keep their spelling.
        pieces.push_back(ordinal::parse(token).value_or(std::string(token)));
    }
    if (!streetType) {
        return std::nullopt;
    }
    // After the street type comes the end or a comma, so "12 Main St Apt 4" is declined.
    if (next < tokens.size() && tokens[next] != ",") {
        return std::nullopt;
    }
    for (; next < tokens.size(); ++next) {
        pieces.push_back(read_tail_token(tokens[next]));
    }

    std::string out;
    for (const std::string& piece : pieces) {
        // A comma joins the word before it without a space, and the next word gets one: "Street",
        // ",", "Springfield" become "Street, Springfield".
        if (!out.empty() && piece != ",") {
            out.push_back(' ');
        }
        out.append(piece);
    }
    return out;
}

} // namespace textnorm::tn::en::address
