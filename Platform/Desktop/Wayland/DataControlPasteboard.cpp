#include "Platform/Desktop/Wayland/DataControlPasteboard.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Desktop/Wayland/ClipboardPipes.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandProtocols.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace Protocols = WaylandProtocols;

// The compositor announces a selection at once; one that has not in this long never will.
constexpr auto selectionPatience = 1s;
// Other names of plain text, which X11 programs under Xwayland and older toolkits ask for.
constexpr const char* plainTextAliases[] = {"text/plain", "UTF8_STRING", "STRING", "TEXT"};

DataControlPasteboard& pasteboard(void* data) {
    return *static_cast<DataControlPasteboard*>(data);
}

const Protocols::DataControlOfferListener offerListener{
    [](void* data, wl_proxy* offer, const char* type) { pasteboard(data).offerType(offer, type); },
};

const Protocols::DataControlDeviceListener deviceListener{
    [](void* data, wl_proxy*, wl_proxy* offer) { pasteboard(data).offered(offer); },
    [](void* data, wl_proxy*, wl_proxy* offer) { pasteboard(data).selected(offer); },
    [](void*, wl_proxy*) {},
    // The primary selection is not this clipboard: its offers go at once.
    [](void* data, wl_proxy*, wl_proxy* offer) {
        if (offer) {
            pasteboard(data).offerType(offer, nullptr);
        }
    },
};

const Protocols::DataControlSourceListener sourceListener{
    [](void* data, wl_proxy* source, const char* type, int32_t descriptor) {
        pasteboard(data).sourceAsked(source, type, descriptor);
    },
    [](void* data, wl_proxy* source) { pasteboard(data).sourceCancelled(source); },
};

} // namespace

DataControlPasteboard::DataControlPasteboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {
    if (!connection_->dataControlManager() || !connection_->seat()) {
        return;
    }
    device_ = wl_proxy_marshal_flags(connection_->dataControlManager(),
                                     Protocols::DataControlManager::getDataDevice,
                                     &Protocols::dataControlDevice, 1, 0, nullptr, connection_->seat());
    Protocols::listen(device_, deviceListener, this);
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
        Protocols::destroy(device_, Protocols::DataControlDevice::destroy);
        for (const auto& offer : offers_) {
            Protocols::destroy(offer.first, Protocols::DataControlOffer::destroy);
        }
        if (selection_ && !offers_.contains(selection_)) {
            Protocols::destroy(selection_, Protocols::DataControlOffer::destroy);
        }
        if (source_) {
            Protocols::destroy(source_, Protocols::DataControlSource::destroy);
        }
    }
    connection_->sync();
}

void DataControlPasteboard::offered(wl_proxy* offer) {
    Protocols::listen(offer, offerListener, this);
    std::lock_guard lock(mutex_);
    offers_[offer];
}

void DataControlPasteboard::offerType(wl_proxy* offer, const char* type) {
    std::lock_guard lock(mutex_);
    if (!type) {
        offers_.erase(offer);
        Protocols::destroy(offer, Protocols::DataControlOffer::destroy);
        return;
    }
    offers_[offer].emplace_back(type);
}

void DataControlPasteboard::selected(wl_proxy* offer) {
    std::lock_guard lock(mutex_);
    if (selection_ && selection_ != offer) {
        offers_.erase(selection_);
        Protocols::destroy(selection_, Protocols::DataControlOffer::destroy);
    }
    selection_ = offer;
    ++selections_;
    // While our source holds it the selection is our own write, counted when made.
    if (!source_) {
        ++changeCount_;
    }
    selectionChanged_.notify_all();
}

void DataControlPasteboard::sourceAsked(wl_proxy* source, const char* type, int descriptor) {
    std::optional<std::string> data;
    {
        std::lock_guard lock(mutex_);
        if (source == source_ && written_) {
            const auto found = std::ranges::find(written_->types, std::string(type),
                                                 &std::pair<std::string, std::string>::first);
            if (found != written_->types.end()) {
                data = found->second;
            } else if (std::ranges::find(plainTextAliases, std::string_view(type)) !=
                       std::end(plainTextAliases)) {
                const auto plain = std::ranges::find(written_->types, std::string(plainTextType),
                                                     &std::pair<std::string, std::string>::first);
                if (plain != written_->types.end()) {
                    data = plain->second;
                }
            }
        }
    }
    if (data) {
        ClipboardPipes::writeAll(descriptor, *data);
    }
    ::close(descriptor);
}

void DataControlPasteboard::sourceCancelled(wl_proxy* source) {
    std::lock_guard lock(mutex_);
    if (source == source_) {
        source_ = nullptr;
        written_.reset();
    }
    Protocols::destroy(source, Protocols::DataControlSource::destroy);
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
        wl_proxy_marshal_flags(selection_, Protocols::DataControlOffer::receive, nullptr,
                               wl_proxy_get_version(selection_), 0, type.c_str(), pipe[1]);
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
        if (type.first == plainTextType) {
            for (const char* alias : plainTextAliases) {
                types.emplace_back(alias);
            }
        }
    }
    std::unique_lock lock(mutex_);
    wl_proxy* source = wl_proxy_marshal_flags(connection_->dataControlManager(),
                                              Protocols::DataControlManager::createDataSource,
                                              &Protocols::dataControlSource, 1, 0, nullptr);
    Protocols::listen(source, sourceListener, this);
    for (const std::string& type : types) {
        wl_proxy_marshal_flags(source, Protocols::DataControlSource::offer, nullptr, 1, 0, type.c_str());
    }
    source_ = source;
    written_ = std::move(merged);
    ++changeCount_;
    const std::uint64_t before = selections_;
    wl_proxy_marshal_flags(device_, Protocols::DataControlDevice::setSelection, nullptr, 1, 0, source);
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
