/*
 * Hands out a file's lines one at a time, trimmed, from a buffer refilled in chunks. A blank line
 * comes back as an empty string; no value means the end of the file or text that is not UTF-8.
 */
#include "Sonqua/Vocabulary/Internal/ARPALineReader.h"

#include <string_view>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"

namespace sonqua {

std::optional<std::string> ARPALineReader::nextLine() {
    std::size_t searchFrom = consumed_;
    while (true) {
        if (const std::size_t lineFeed = buffer_.find('\n', searchFrom); lineFeed != std::string::npos) {
            const std::size_t begin = consumed_;
            consumed_ = lineFeed + 1;
            return decoded(begin, lineFeed);
        }
        if (eof_) {
            break;
        }
        // Drops the lines already handed out, then searches only the new bytes, as the remainder
        // is known to hold no line feed.
        buffer_.erase(0, consumed_);
        consumed_ = 0;
        searchFrom = buffer_.size();
        buffer_.resize(searchFrom + chunkSize);
        fileHandle_.read(buffer_.data() + searchFrom, static_cast<std::streamsize>(chunkSize));
        const auto count = static_cast<std::size_t>(fileHandle_.gcount());
        buffer_.resize(searchFrom + count);
        // A read error ends the file as a read of no bytes does.
        if (count == 0) {
            eof_ = true;
        }
    }
    // The last line may lack a line feed.
    if (consumed_ < buffer_.size()) {
        const std::size_t begin = consumed_;
        consumed_ = buffer_.size();
        return decoded(begin, buffer_.size());
    }
    return std::nullopt;
}

std::optional<std::string> ARPALineReader::decoded(std::size_t begin, std::size_t end) {
    const std::string_view bytes = std::string_view(buffer_).substr(begin, end - begin);
    if (!platform::isValidUtf8(bytes)) {
        // Clearing the buffer and marking the end makes every later call return nothing too.
        eof_ = true;
        buffer_.clear();
        consumed_ = 0;
        return std::nullopt;
    }
    return std::string(platform::trimmingWhitespace(bytes));
}

} // namespace sonqua
