#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Input/TextRoad.h"

namespace platform {

// One entry of the clipboard: its data in each format it is offered in, in the order offered.
struct PasteboardItem {
    std::vector<std::pair<std::string, std::string>> types;

    // The data offered in `type`; null where the item is not offered in it.
    const std::string* data(std::string_view type) const;
    std::string* data(std::string_view type);

    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// The desktop's clipboard. Formats are MIME types. Thread-safe.
class Pasteboard {
public:
    // The format of plain UTF-8 text.
    static constexpr const char* plainTextType = "text/plain;charset=utf-8";
    // The format of an HTML fragment in UTF-8, as rich-text editors paste it.
    static constexpr const char* htmlType = "text/html";

    virtual ~Pasteboard() = default;

    // What the clipboard holds now, with the data of every format that could be read; empty when it
    // holds nothing.
    virtual std::vector<PasteboardItem> items() = 0;
    // Replaces the whole contents by these items, in one write; no items leaves it empty.
    virtual void write(const std::vector<PasteboardItem>& items) = 0;
    // A number that changes whenever anyone writes to the clipboard, this process included.
    virtual std::int64_t changeCount() = 0;
    // Whether the application in front has taken the text that this process's write numbered
    // `changeCount` (the count read just after it) put there: asked us, the owner, for its text while
    // its window had the keyboard focus, or read it in this process. Programs that read the clipboard
    // from behind (clipboard histories) do not count. Nullopt where the clipboard cannot tell.
    virtual std::optional<bool> textTaken(std::int64_t changeCount);
    // Whether the clipboard, read back where the windows it serves read it, holds `text` now; nullopt
    // where it cannot be read back so.
    virtual std::optional<bool> readsBack(const std::string& text);
    // The road of a paste from this clipboard with the keyboard's chord: the X11 clipboard unless it
    // says otherwise.
    virtual TextRoad pasteRoad() const;

    // The clipboard the process uses, asked at the time of each call: until the app installs one, a
    // clipboard of the process's own that no other program sees.
    static std::shared_ptr<Pasteboard> installed();
    // Replaces the process-wide one; nullptr restores the private one.
    static void install(std::shared_ptr<Pasteboard> pasteboard);

    // The primary selection of X11 (the text last selected, which the middle button and, in terminals
    // of the xterm family, Shift+Insert paste), asked at the time of each call: until the app installs
    // one, a private one as above.
    static std::shared_ptr<Pasteboard> installedPrimarySelection();
    static void installPrimarySelection(std::shared_ptr<Pasteboard> selection);
};

} // namespace platform
