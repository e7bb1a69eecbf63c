#include "textnorm/src/fst/TagParser.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace textnorm::fst::driver {

namespace {

bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool isNameCharacter(char32_t c) {
    return isAsciiLetter(c) || (c >= U'0' && c <= U'9') || c == U'_';
}

} // namespace

TagParser::TagParser(std::string_view text) : chars_(platform::codePoints(text)) {}

void TagParser::skipWhitespace() {
    while (!atEnd() && platform::isWhitespace(chars_[pos_])) {
        ++pos_;
    }
}

std::string TagParser::readName() {
    std::string name;
    while (!atEnd() && isNameCharacter(chars_[pos_])) {
        name.push_back(static_cast<char>(chars_[pos_++]));
    }
    return name;
}

// A value ends at a double quote that is followed by a space or ends the text; any other
// double quote belongs to it. There are no escapes.
std::string TagParser::readQuotedValue() {
    std::string value;
    while (!atEnd()) {
        const char32_t c = chars_[pos_++];
        if (c == U'"' && (atEnd() || chars_[pos_] == U' ')) {
            break;
        }
        platform::appendUtf8(value, c);
    }
    return value;
}

std::vector<Field> TagParser::nestedBlock() {
    std::vector<Field> nested = fields();
    skipWhitespace();
    if (next(U'}')) {
        ++pos_;
    }
    return nested;
}

std::vector<Field> TagParser::fields() {
    std::vector<Field> result;
    while (true) {
        skipWhitespace();
        if (atEnd() || next(U'}')) {
            break;
        }
        std::string name = readName();
        if (name.empty()) {
            break;
        }
        skipWhitespace();
        if (name == "preserve_order") {
            // The value (normally true) carries no information.
            if (next(U':')) {
                ++pos_;
            }
            skipWhitespace();
            while (!atEnd() && isAsciiLetter(chars_[pos_])) {
                ++pos_;
            }
            result.push_back({std::move(name), {Val::PreserveOrder{}}});
        } else if (next(U':')) {
            ++pos_;
            skipWhitespace();
            if (next(U'"')) {
                ++pos_;
            }
            result.push_back({std::move(name), {Val::Text{readQuotedValue()}}});
        } else {
            // A brace opens the block; a block may also follow its name without one.
            if (next(U'{')) {
                ++pos_;
            }
            result.push_back({std::move(name), {Val::Fields{nestedBlock()}}});
        }
    }
    return result;
}

} // namespace textnorm::fst::driver
