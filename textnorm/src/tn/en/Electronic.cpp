#include "textnorm/src/tn/en/Electronic.h"

#include <array>
#include <utility>
#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/ElectronicVocabulary.h"

namespace textnorm::tn::en::electronic {

namespace {

std::string_view symbol_word(char c) {
    switch (c) {
    case '&':
        return "ampersand";
    case '+':
        return "plus";
    case '-':
        return "dash";
    case '_':
        return "underscore";
    case '~':
        return "tilde";
    default:
        return {};
    }
}

std::string read_octet(std::string_view field) {
    std::vector<std::string> words;
    for (char c : field) {
        words.emplace_back(digit_word(c));
    }
    return join(words, " ");
}

// Protocols spoken before the rest of the address, tested longest first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> protocols{{
    {"https", "HTTPS"},
    {"http", "HTTP"},
    {"ftp", "FTP"},
    {"file", "file"},
}};

} // namespace

std::string case_word(std::string_view word, bool marked, bool lastLabel) {
    // The vocabulary sets hold lower-case words, so the lookups need this copy. The pieces of the
    // split below are views into it and must not outlive it.
    const std::string w = ascii_lower(word);
    if (marked && !lastLabel) {
        // A single piece means that the label is itself a dictionary word; it goes on to the
        // checks below.
        if (const auto pieces = split_words(w); pieces && pieces->size() >= 2) {
            std::vector<std::string> cased;
            for (std::string_view piece : *pieces) {
                cased.push_back(brand_case(piece));
            }
            return join(cased, " ");
        }
    }
    if (w == "jpg") {
        return "jpeg";
    }
    if (PROTOCOL_UPPER().contains(w) || (marked && BRAND().contains(w))) {
        return ascii_upper(w);
    }
    // In marked text a country code gets capitals in any position, so the name "it" before an at
    // sign gives "IT". In a bare domain only the last label does.
    if (CCTLD().contains(w)) {
        return marked || lastLabel ? ascii_upper(w) : w;
    }
    // An unknown ending of a marked address is read as letters: "xyz" gives "XYZ", while "com"
    // stays in lower case.
    if (lastLabel && !GTLD().contains(w) && marked) {
        return ascii_upper(w);
    }
    return w;
}

std::string render_label(std::string_view label, bool marked, bool lastLabel) {
    if (label.empty()) {
        return {};
    }
    if (all_letters(label)) {
        return case_word(label, marked, lastLabel);
    }
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < label.size()) {
        if (is_letter(label[i])) {
            std::size_t end = i;
            while (end < label.size() && is_letter(label[end])) {
                ++end;
            }
            // A letter run in a mixed label is passed as not last, even when the label itself is
            // the last one: "mp3" gives "mp three".
            words.push_back(case_word(label.substr(i, end - i), marked, false));
            i = end;
            continue;
        }
        // Digits are spelled one by one; characters without a word are dropped.
        std::string_view word = is_digit(label[i]) ? digit_word(label[i]) : symbol_word(label[i]);
        if (!word.empty()) {
            words.emplace_back(word);
        }
        ++i;
    }
    return join(words, " ");
}

std::string render_remainder(std::string_view text, bool marked) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The loop runs one step past the last character, so that the piece after the last separator
    // is written out too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != '.' && text[i] != '/' && text[i] != ':') {
            continue;
        }
        // Separators in a row have nothing between them, so "://" gives just "colon slash slash".
        if (i > start) {
            words.push_back(render_label(text.substr(start, i - start), marked, false));
        }
        if (!end) {
            words.emplace_back(text[i] == '.' ? "dot" : text[i] == '/' ? "slash" : "colon");
        }
        start = i + 1;
    }
    // Only a final piece right after a dot counts as an extension: "index.html" ends in "dot
    // HTML", while "html" after a slash stays in lower case.
    if (words.size() >= 2 && words[words.size() - 2] == "dot") {
        const std::string extension = ascii_lower(words.back());
        if (EXT_UPPER().contains(extension)) {
            words.back() = ascii_upper(extension);
        }
    }
    return join(words, " ");
}

std::string render_domain_path(std::string_view text, bool marked) {
    const std::size_t slash = text.find('/');
    // With no slash in the text, slash is npos and substr takes all of it.
    const auto labels = split(text.substr(0, slash), '.');
    std::vector<std::string> words;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        words.push_back(render_label(labels[i], marked, i + 1 == labels.size()));
    }
    std::string spoken = join(words, " dot ");
    if (slash != std::string_view::npos) {
        spoken += " slash " + render_remainder(text.substr(slash + 1), marked);
    }
    return spoken;
}

bool is_bare_domain(std::string_view text) {
    const auto labels = split(text.substr(0, text.find('/')), '.');
    if (labels.size() < 2) {
        return false;
    }
    bool letterBeforeLast = false;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) {
            return false;
        }
        if (i + 1 < labels.size()) {
            for (char c : labels[i]) {
                letterBeforeLast = letterBeforeLast || is_letter(c);
            }
        }
    }
    const std::string_view last = labels.back();
    // The shape alone decides: "notes.txt" passes, but "3.50" fails for its digits at the end and
    // "2.in" for having no letter before the last label.
    return last.size() >= 2 && last.size() <= 4 && all_letters(last) && letterBeforeLast;
}

std::optional<std::string> parse_slash_words(std::string_view text) {
    // Text with a dot or an at sign is left to the address readers further down in parse.
    if (text.find('/') == std::string_view::npos || text.find('.') != std::string_view::npos ||
        text.find('@') != std::string_view::npos || equals_ignoring_ascii_case(text, "and/or")) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    for (std::string_view piece : split(text, '/')) {
        // Spaces around the slash are allowed: "Yes / No" gives "yes slash no".
        const std::string_view word = trim(piece);
        if (!all_letters(word)) {
            return std::nullopt;
        }
        words.push_back(ascii_lower(word));
    }
    return join(words, " slash ");
}

std::optional<std::string> parse_ipv4(std::string_view text) {
    const auto fields = split(text, '.');
    if (fields.size() != 4) {
        return std::nullopt;
    }
    std::vector<std::string> octets;
    for (std::string_view field : fields) {
        if (field.size() > 3 || !all_digits(field)) {
            return std::nullopt;
        }
        // Each octet is read digit by digit, not as a number: "192" gives "one nine two".
        octets.push_back(read_octet(field));
    }
    return join(octets, " dot ");
}

std::optional<std::string> parse_email(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    // Exactly one at sign is accepted, with text on both sides of it.
    if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> pieces;
    for (std::string_view piece : split(local, '.')) {
        pieces.push_back(render_label(piece, true, false));
    }
    return join(pieces, " dot ") + " at " + render_domain_path(domain, true);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty() || !is_alnum(text.front()) || !(is_alnum(text.back()) || text.back() == '/')) {
        return std::nullopt;
    }
    // This must come before the white-space test, because slash-joined words may have spaces
    // around the slash.
    if (auto slashWords = parse_slash_words(text)) {
        return slashWords;
    }
    if (contains_white_space(text)) {
        return std::nullopt;
    }
    if (auto ipv4 = parse_ipv4(text)) {
        return ipv4;
    }
    // An at sign settles the choice: when parse_email gives none, no later form is tried.
    if (text.find('@') != std::string_view::npos) {
        return parse_email(text);
    }
    const std::string lowered = ascii_lower(text);
    for (const auto& [name, word] : protocols) {
        if (lowered.starts_with(name) && text.size() > name.size() && text[name.size()] == ':') {
            // The remainder starts at the colon, not after it, so the colon is spoken as well:
            // "http:" becomes "HTTP colon".
            return std::string(word) + " " + render_remainder(text.substr(name.size()), true);
        }
    }
    if (lowered.starts_with("www.")) {
        return render_remainder(text, true);
    }
    if (is_bare_domain(text)) {
        return render_domain_path(text, false);
    }
    return std::nullopt;
}

} // namespace textnorm::tn::en::electronic
