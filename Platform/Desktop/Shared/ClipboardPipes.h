#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Input/Pasteboard.h"

// What a Wayland session's clipboards share, through the portal or through data control: the data goes
// over a pipe from the program that holds the clipboard to the one that reads it, and the clipboard holds
// a single entry.
namespace platform::ClipboardPipes {

// All the data until the writer closes its end; nullopt when it fails or stalls for a second, so that a
// program that never writes cannot hold a paste up.
std::optional<std::string> readAll(int descriptor);
// False when the reader went away before taking it all (or, for a file, it took no more).
bool writeAll(int descriptor, std::string_view data);
// A write of several items as the one entry the clipboard holds: the first item's data wins a format.
PasteboardItem mergedItem(const std::vector<PasteboardItem>& items);

} // namespace platform::ClipboardPipes
