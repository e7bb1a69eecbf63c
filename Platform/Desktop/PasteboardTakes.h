#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "Platform/Desktop/X11/X11SelectionRequests.h"

class QMimeData;

namespace platform {

// Which writes of a QtPasteboard the application in front has taken the text of. The data of each write
// notes each read of its text: a read in this process counts (outside the pasteboard's own snapshots),
// and so does a request of another X client whose window is active, told by a filter of the X events
// that Qt answers; a request of any other client (a clipboard history) does not. Apart, it notes the reads
// of the window manager, a compositor's that hands the selection on to its Wayland windows. It tells only
// on X11: elsewhere there is no filter, and nothing counts. Make it, and end it, on the application's
// thread.
class PasteboardTakes {
public:
    // For the X selection the pasteboard writes.
    explicit PasteboardTakes(X11SelectionRequests::Selection selection);
    ~PasteboardTakes();
    PasteboardTakes(const PasteboardTakes&) = delete;
    PasteboardTakes& operator=(const PasteboardTakes&) = delete;

    bool canTell() const;
    // The data for the write numbered `write`, owned by whoever is given it.
    QMimeData* newData(std::int64_t write) const;
    // Whether the text of that write, or of a later one, has been taken. Thread-safe.
    bool taken(std::int64_t write) const;
    // Whether the window manager has read the text of that write `reads` times, waiting up to `patience`
    // for it; at once false where it cannot tell, or once a later write is read. Thread-safe; not on the
    // application's thread, which answers the reads.
    bool awaitWindowManagerReads(std::int64_t write, int reads, std::chrono::milliseconds patience) const;

    // While one lives, reads of the data are the pasteboard's own.
    class OwnRead {
    public:
        explicit OwnRead(const PasteboardTakes& takes);
        ~OwnRead();
        OwnRead(const OwnRead&) = delete;
        OwnRead& operator=(const OwnRead&) = delete;

    private:
        const PasteboardTakes& takes_;
    };

    struct State;

private:
    class RequestFilter;

    std::shared_ptr<State> state_;
    std::unique_ptr<RequestFilter> filter_;
};

} // namespace platform
