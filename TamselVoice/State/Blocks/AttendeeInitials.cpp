/*
 * Turns attendee names into the short texts of an attendee row. Initials come from splitting the
 * name at spaces, keeping the words that start with a letter and upper-casing the first grapheme
 * of the outer two. The other functions work on the whole list of names, to cut it or to join it.
 */
#include "TamselVoice/State/Blocks/AttendeeInitials.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"

namespace tamsel::app {
namespace {

constexpr std::size_t attendeeCircleCount = 4;

bool startsWithLetter(std::string_view word) {
    std::string_view first = platform::firstGrapheme(word);
    return !first.empty() && platform::isLetter(platform::decodeUtf8(first).value);
}

// The words are views into `name`, so they may not outlive its characters. Only the space
// character splits, and runs of spaces give no empty words.
std::vector<std::string_view> wordsOfName(std::string_view name) {
    std::vector<std::string_view> words;
    while (!name.empty()) {
        std::size_t space = name.find(' ');
        std::string_view word = name.substr(0, space);
        if (!word.empty()) {
            words.push_back(word);
        }
        name = space == std::string_view::npos ? std::string_view() : name.substr(space + 1);
    }
    return words;
}

} // namespace

std::string attendeeInitials(std::string_view name) {
    std::vector<std::string_view> lettered;
    for (std::string_view word : wordsOfName(name)) {
        if (startsWithLetter(word)) {
            lettered.push_back(word);
        }
    }
    if (lettered.empty()) {
        return platform::uppercased(platform::firstGrapheme(name));
    }
    std::string initials(platform::firstGrapheme(lettered.front()));
    // With one lettered word, front and back are the same, and "Oak" would read "OO" without this
    // test.
    if (lettered.size() >= 2) {
        initials += platform::firstGrapheme(lettered.back());
    }
    return platform::uppercased(initials);
}

std::vector<std::string> attendeeCircleNames(const std::vector<std::string>& names) {
    // The smaller count keeps the end iterator inside a list shorter than the limit.
    std::size_t count = std::min(names.size(), attendeeCircleCount);
    return std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
}

std::string attendeeNameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) {
            list += ", ";
        }
        list += name;
    }
    return list;
}

} // namespace tamsel::app
