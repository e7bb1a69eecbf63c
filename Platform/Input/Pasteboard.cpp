/*
 * Gives the process two independent clipboards, the ordinary one and the primary selection, each
 * reached through its own slot. Each slot starts with an in-memory clipboard, which install swaps
 * for another implementation. The base class also answers the optional queries for implementations
 * that cannot tell.
 */
#include "Platform/Input/Pasteboard.h"

#include <mutex>
#include <utility>

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class ProcessPasteboard final : public Pasteboard {
public:
    // Returns a copy made under the lock, so a later write does not alter what the caller holds.
    std::vector<PasteboardItem> items() override {
        std::lock_guard lock(mutex_);
        return items_;
    }
    void write(const std::vector<PasteboardItem>& items) override {
        std::lock_guard lock(mutex_);
        items_ = items;
        // Raised under the same lock as the contents and on each write, even one that stores equal
        // items or none.
        ++changeCount_;
    }
    std::int64_t changeCount() override {
        std::lock_guard lock(mutex_);
        return changeCount_;
    }

private:
    std::mutex mutex_;
    std::vector<PasteboardItem> items_;
    std::int64_t changeCount_ = 0;
};

ProviderSlot<Pasteboard>& pasteboardSlot() {
    static ProviderSlot<Pasteboard> slot(std::make_shared<ProcessPasteboard>());
    return slot;
}

// A separate instance from pasteboardSlot's, so text written to one private clipboard never shows
// up in the other.
ProviderSlot<Pasteboard>& primarySelectionSlot() {
    static ProviderSlot<Pasteboard> slot(std::make_shared<ProcessPasteboard>());
    return slot;
}

} // namespace

// Compares the format name exactly; where a format is listed twice, the first entry wins. The
// pointer refers into `types` and dies when that vector is changed.
const std::string* PasteboardItem::data(std::string_view type) const {
    for (const auto& [offered, data] : types) {
        if (offered == type) {
            return &data;
        }
    }
    return nullptr;
}

std::string* PasteboardItem::data(std::string_view type) {
    // The const removed here was added by as_const on this same line: the item itself is not const
    // in this overload.
    return const_cast<std::string*>(std::as_const(*this).data(type));
}

std::optional<bool> Pasteboard::readsBack(const std::string&) {
    return std::nullopt;
}

TextRoad Pasteboard::pasteRoad() const {
    return TextRoad::x11Paste;
}

std::optional<bool> Pasteboard::textTaken(std::int64_t) {
    return std::nullopt;
}

std::shared_ptr<Pasteboard> Pasteboard::installed() {
    return pasteboardSlot().current();
}

void Pasteboard::install(std::shared_ptr<Pasteboard> pasteboard) {
    pasteboardSlot().install(std::move(pasteboard));
}

std::shared_ptr<Pasteboard> Pasteboard::installedPrimarySelection() {
    return primarySelectionSlot().current();
}

void Pasteboard::installPrimarySelection(std::shared_ptr<Pasteboard> selection) {
    primarySelectionSlot().install(std::move(selection));
}

} // namespace platform
