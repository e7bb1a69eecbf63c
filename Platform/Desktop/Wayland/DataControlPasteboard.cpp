#include "Platform/Desktop/Wayland/DataControlPasteboard.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "Platform/Desktop/Shared/ClipboardPipes.h"
#include "Platform/Desktop/Wayland/Protocols/wlr-data-control-unstable-v1-client-protocol.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The compositor announces a selection at once; one that has not in this long never will.
constexpr auto selectionPatience = 1s;
// Other names of plain text, which X11 programs under Xwayland and older toolkits ask for.
constexpr std::string_view plainTextAliases[] = {"text/plain", "UTF8_STRING", "STRING", "TEXT"};

bool isPlainTextAlias(std::string_view type) {
    return std::ranges::find(plainTextAliases, type) != std::end(plainTextAliases);
}

DataControlPasteboard& pasteboard(void* data) {
    return *static_cast<DataControlPasteboard*>(data);
}

const zwlr_data_control_offer_v1_listener offerListener{
    .offer = [](void* data, zwlr_data_control_offer_v1* offer,
                const char* type) { pasteboard(data).offerType(offer, type); },
};

const zwlr_data_control_device_v1_listener deviceListener{
    .data_offer = [](void* data, zwlr_data_control_device_v1*,
                     zwlr_data_control_offer_v1* offer) { pasteboard(data).offered(offer); },
    .selection = [](void* data, zwlr_data_control_device_v1*,
                    zwlr_data_control_offer_v1* offer) { pasteboard(data).selected(offer); },
    .finished = [](void*, zwlr_data_control_device_v1*) {},
    // The primary selection is not this clipboard: its offers go at once.
    .primary_selection =
        [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            if (offer) {
                pasteboard(data).offerType(offer, nullptr);
            }
        },
};

const zwlr_data_control_source_v1_listener sourceListener{
    .send = [](void* data, zwlr_data_control_source_v1* source, const char* type,
               int32_t descriptor) { pasteboard(data).sourceAsked(source, type, descriptor); },
    .cancelled = [](void* data,
                    zwlr_data_control_source_v1* source) { pasteboard(data).sourceCancelled(source); },
};

} // namespace

DataControlPasteboard::DataControlPasteboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {
    if (!connection_->dataControlManager() || !connection_->seat()) {
        return;
    }
    device_ =
        zwlr_data_control_manager_v1_get_data_device(connection_->dataControlManager(), connection_->seat());
    zwlr_data_control_device_v1_add_listener(device_, &deviceListener, this);
    connection_->startDispatching();
    connection_->flush();
}

DataControlPasteboard::~DataControlPasteboard() {
    if (!device_) {
        return;
    }
    // The connection may outlive this: nothing of ours may get events after we go.
    {
        std::lock_guard lock(mutex_);
        zwlr_data_control_device_v1_destroy(device_);
        for (const auto& offer : offers_) {
            zwlr_data_control_offer_v1_destroy(offer.first);
        }
        if (selection_ && !offers_.contains(selection_)) {
            zwlr_data_control_offer_v1_destroy(selection_);
        }
        if (source_) {
            zwlr_data_control_source_v1_destroy(source_);
        }
    }
    connection_->sync();
}

void DataControlPasteboard::offered(zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, this);
    std::lock_guard lock(mutex_);
    offers_[offer];
}

void DataControlPasteboard::offerType(zwlr_data_control_offer_v1* offer, const char* type) {
    std::lock_guard lock(mutex_);
    if (!type) {
        offers_.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
        return;
    }
    offers_[offer].emplace_back(type);
}

void DataControlPasteboard::selected(zwlr_data_control_offer_v1* offer) {
    std::lock_guard lock(mutex_);
    if (selection_ && selection_ != offer) {
        offers_.erase(selection_);
        zwlr_data_control_offer_v1_destroy(selection_);
    }
    selection_ = offer;
    ++selections_;
    // While our source holds it the selection is our own write, counted when made.
    if (!source_) {
        ++changeCount_;
    }
    selectionChanged_.notify_all();
}

void DataControlPasteboard::sourceAsked(zwlr_data_control_source_v1* source, const char* type,
                                        int descriptor) {
    std::optional<std::string> data;
    {
        std::lock_guard lock(mutex_);
        if (source == source_ && written_) {
            const std::string* offered = written_->data(type);
            if (!offered && isPlainTextAlias(type)) {
                offered = written_->data(plainTextType);
            }
            if (offered) {
                data = *offered;
            }
        }
    }
    if (data) {
        ClipboardPipes::writeAll(descriptor, *data);
    }
    ::close(descriptor);
}

void DataControlPasteboard::sourceCancelled(zwlr_data_control_source_v1* source) {
    std::lock_guard lock(mutex_);
    if (source == source_) {
        source_ = nullptr;
        written_.reset();
    }
    zwlr_data_control_source_v1_destroy(source);
}

std::vector<PasteboardItem> DataControlPasteboard::items() {
    std::vector<std::string> types;
    {
        std::lock_guard lock(mutex_);
        if (written_) {
            return written_->types.empty() ? std::vector<PasteboardItem>{} : std::vector{*written_};
        }
        if (!selection_) {
            return {};
        }
        types = offers_[selection_];
    }
    PasteboardItem item;
    for (const std::string& type : types) {
        if (std::optional<std::string> data = read(type)) {
            item.types.emplace_back(type, std::move(*data));
        }
    }
    return item.types.empty() ? std::vector<PasteboardItem>{} : std::vector{item};
}

std::optional<std::string> DataControlPasteboard::read(const std::string& type) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        if (!selection_) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            return std::nullopt;
        }
        zwlr_data_control_offer_v1_receive(selection_, type.c_str(), pipe[1]);
    }
    ::close(pipe[1]);
    std::optional<std::string> data = connection_->flush() ? ClipboardPipes::readAll(pipe[0]) : std::nullopt;
    ::close(pipe[0]);
    return data;
}

void DataControlPasteboard::write(const std::vector<PasteboardItem>& items) {
    if (!device_) {
        return;
    }
    PasteboardItem merged = ClipboardPipes::mergedItem(items);
    std::vector<std::string> types;
    for (const auto& type : merged.types) {
        types.push_back(type.first);
    }
    // Text of ours reaches the programs that ask by another name too; an item that has its own data in
    // one of them (a clipboard put back as it was) keeps it.
    if (merged.data(plainTextType)) {
        for (const std::string_view alias : plainTextAliases) {
            if (!merged.data(alias)) {
                types.emplace_back(alias);
            }
        }
    }
    std::unique_lock lock(mutex_);
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(connection_->dataControlManager());
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
    for (const std::string& type : types) {
        zwlr_data_control_source_v1_offer(source, type.c_str());
    }
    source_ = source;
    written_ = std::move(merged);
    ++changeCount_;
    const std::uint64_t before = selections_;
    zwlr_data_control_device_v1_set_selection(device_, source);
    lock.unlock();
    connection_->flush();
    lock.lock();
    selectionChanged_.wait_for(lock, selectionPatience, [&] { return selections_ != before; });
}

std::optional<bool> DataControlPasteboard::readsBack(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        if (!selection_) {
            return false;
        }
        const std::vector<std::string>& types = offers_[selection_];
        if (std::ranges::find(types, std::string(plainTextType)) == types.end()) {
            return false;
        }
    }
    return read(plainTextType) == text;
}

std::int64_t DataControlPasteboard::changeCount() {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

} // namespace platform
