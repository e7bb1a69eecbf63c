#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pulse/pulseaudio.h>

#include "Platform/Audio/PulseAudio/PulseLoop.h"

namespace platform {

// Requests several PulseAudio back ends make the same way. All of them need the loop's lock.

// A property of a proplist; empty when the list or the property is missing.
std::string pulseProperty(const pa_proplist* properties, const char* key);

template <class Item> struct PulseListRequest {
    PulseLoop* loop = nullptr;
    std::vector<Item> items;
    bool done = false;
    bool failed = false;
};

template <class Info, class Item, Item (*make)(const Info&)>
void pulseListed(pa_context*, const Info* info, int eol, void* userdata) {
    auto* request = static_cast<PulseListRequest<Item>*>(userdata);
    if (eol != 0) {
        request->done = true;
        request->failed = eol < 0;
        request->loop->signal();
        return;
    }
    if (info) {
        request->items.push_back(make(*info));
    }
}

// Reads a whole list of the server's: `get` starts the listing, `make` turns one entry into ours.
// Throws AudioDeviceError.
template <class Info, class Item, Item (*make)(const Info&), class Get>
std::vector<Item> readPulseList(PulseLoop& loop, pa_context* context, Get get) {
    PulseListRequest<Item> request{&loop};
    loop.complete(get(context, pulseListed<Info, Item, make>, &request), [&] { return request.done; });
    if (request.failed) {
        throw loop.lastError();
    }
    return std::move(request.items);
}

// The server's default source and sink names; empty when there is none.
struct PulseDefaults {
    std::string source;
    std::string sink;

    bool operator==(const PulseDefaults&) const = default;
};
PulseDefaults pulseDefaults(const pa_server_info& info);
PulseDefaults readPulseDefaults(PulseLoop& loop, pa_context* context);

// Subscribes the connection to the events of `mask` (replacing its earlier mask). Throws AudioDeviceError.
void subscribePulse(PulseLoop& loop, pa_context* context, pa_subscription_mask_t mask);

} // namespace platform
