#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

namespace sonqua {

// Reads a language-model file line by line in chunks, so a large file costs no more memory than
// its longest line and one chunk. Lines end at a line feed and come back trimmed of white space
// and line breaks, so CR LF files read like LF files.
class ARPALineReader {
public:
    static constexpr std::size_t chunkSize = 65536;

    // `fileHandle` must be open; it is closed when the reader goes.
    explicit ARPALineReader(std::ifstream fileHandle) : fileHandle_(std::move(fileHandle)) {}

    // The next line; nothing at the end of the file, and nothing from a line that is not UTF-8 on,
    // so that reading stops there.
    std::optional<std::string> nextLine();

private:
    std::optional<std::string> decoded(std::size_t begin, std::size_t end);

    std::ifstream fileHandle_;
    // Bytes read but not yet returned as lines start at `consumed_`.
    std::string buffer_;
    std::size_t consumed_ = 0;
    bool eof_ = false;
};

} // namespace sonqua
