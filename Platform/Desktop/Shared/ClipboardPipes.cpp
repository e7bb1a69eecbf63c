/*
 * Moves clipboard data through pipes in partial reads and writes until it is complete, and folds
 * several items into one. Signals that interrupt a call only repeat it.
 */
#include "Platform/Desktop/Shared/ClipboardPipes.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform::ClipboardPipes {
namespace {

constexpr int stallMilliseconds = 1000;

} // namespace

std::optional<std::string> readAll(int descriptor) {
    std::string data;
    char buffer[4096];
    while (true) {
        pollfd readable{descriptor, POLLIN, 0};
        // The wait starts anew for each chunk, so it limits a silence and not the whole transfer.
        const int ready = ::poll(&readable, 1, stallMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // What has arrived so far is dropped, so a caller never takes cut-off data for the whole.
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return data;
        }
        data.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeAll(int descriptor, std::string_view data) {
    std::size_t written = 0;
    while (written < data.size()) {
        // A pipe may take only part: of 100000 bytes, 65536 taken leave 34464 for the next round.
        const ssize_t count = ::write(descriptor, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

PasteboardItem mergedItem(const std::vector<PasteboardItem>& items) {
    PasteboardItem merged;
    for (const PasteboardItem& item : items) {
        for (const auto& [type, data] : item.types) {
            // Text "a" followed by an item with text "b" and HTML gives text "a" and that HTML.
            if (!merged.data(type)) {
                merged.types.emplace_back(type, data);
            }
        }
    }
    return merged;
}

} // namespace platform::ClipboardPipes
