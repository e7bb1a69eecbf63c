#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "Platform/Input/Pasteboard.h"

namespace platform {

// The desktop's clipboard through QClipboard. It holds one entry, so a snapshot is one item with every
// format offered, and a write of several items merges them into one (the first item's data wins a
// format). The change count is ours: raised on every write of ours and on every change of another
// program the clipboard reports. On X11 it tells when the application in front took the text of a write
// (PasteboardTakes). Make it on the thread of the application object, which must outlive it; calls from
// other threads wait for that thread to carry them out, so it must keep running its event loop.
class QtPasteboard final : public Pasteboard {
public:
    enum class Selection { clipboard, primary };

    // The clipboard, or X11's primary selection.
    explicit QtPasteboard(Selection selection = Selection::clipboard);
    ~QtPasteboard() override;

    std::vector<PasteboardItem> items() override;
    void write(const std::vector<PasteboardItem>& items) override;
    std::int64_t changeCount() override;
    std::optional<bool> textTaken(std::int64_t changeCount) override;
    // Whether the X11 window manager has read the text of the write numbered `changeCount` `reads` times,
    // waiting up to `patience`: a compositor's that hands an X client's clipboard on to its Wayland
    // windows reads it as it takes it over (mutter), and again for each paste of theirs. False where it
    // cannot tell; never on the application's thread.
    bool awaitWindowManagerReads(std::int64_t changeCount, int reads,
                                 std::chrono::milliseconds patience) const;

private:
    struct Watcher;

    const Selection selection_;
    std::shared_ptr<std::atomic<std::int64_t>> changeCount_;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace platform
