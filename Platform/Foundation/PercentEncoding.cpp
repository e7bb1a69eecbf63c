/*
 * Escapes byte by byte, not by character: a two-byte UTF-8 letter becomes two escapes unless
 * `kept` holds its bytes.
 */
#include "Platform/Foundation/PercentEncoding.h"

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/HexDigits.h"

namespace platform {

std::string percentEncoded(std::string_view bytes, std::string_view kept) {
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        if (isASCIIAlphanumeric(c) || kept.find(c) != std::string_view::npos) {
            encoded.push_back(c);
        } else {
            // A negative char would give a negative index; as unsigned, 0xE9 splits into 14 and 9,
            // written "%E9".
            const auto byte = static_cast<unsigned char>(c);
            encoded.push_back('%');
            encoded.push_back(hex::upperDigits[byte >> 4]);
            encoded.push_back(hex::upperDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace platform
