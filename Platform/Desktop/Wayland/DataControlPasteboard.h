#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Input/Pasteboard.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace platform {

class WaylandConnection;

// The Wayland clipboard itself, the one Wayland windows paste from, through the compositor's data control
// (wlroots' zwlr_data_control_manager_v1, which KWin offers too), not the X11 clipboard of Xwayland. Like
// the desktop's own it holds one entry: a write of several items merges them (the first item's data wins a
// format). The change count is ours: raised on every write of ours and whenever another program takes the
// clipboard. Thread-safe.
class DataControlPasteboard final : public Pasteboard {
public:
    explicit DataControlPasteboard(std::shared_ptr<WaylandConnection> connection);
    ~DataControlPasteboard() override;

    bool isAvailable() const { return device_ != nullptr; }

    std::vector<PasteboardItem> items() override;
    // Returns once the compositor has made this the selection and the text reads back from it.
    void write(const std::vector<PasteboardItem>& items) override;
    std::int64_t changeCount() override;

    // Read back through the compositor, from the Wayland clipboard itself.
    std::optional<bool> readsBack(const std::string& text) override;
    TextRoad pasteRoad() const override { return TextRoad::waylandClipboardPaste; }

    // The compositor's events, on the connection's thread.
    void offered(zwlr_data_control_offer_v1* offer);
    void offerType(zwlr_data_control_offer_v1* offer, const char* type);
    void selected(zwlr_data_control_offer_v1* offer);
    void sourceAsked(zwlr_data_control_source_v1* source, const char* type, int descriptor);
    void sourceCancelled(zwlr_data_control_source_v1* source);

private:
    std::optional<std::string> read(const std::string& type);

    const std::shared_ptr<WaylandConnection> connection_;
    zwlr_data_control_device_v1* device_ = nullptr;

    std::mutex mutex_;
    std::condition_variable selectionChanged_;
    // Offers announced and the formats each has, until they become the selection or go.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;
    zwlr_data_control_offer_v1* selection_ = nullptr;
    std::uint64_t selections_ = 0;
    // Our source and what it serves, while we hold the clipboard.
    zwlr_data_control_source_v1* source_ = nullptr;
    std::optional<PasteboardItem> written_;
    // Selections the compositor announces that are our own writes, not another program's.
    int ownSelectionsPending_ = 0;
    std::int64_t changeCount_ = 0;
};

} // namespace platform
