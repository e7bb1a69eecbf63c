/*
 * Turns PulseAudio's callback-style queries into blocking calls. Each function keeps its request
 * on its own stack, passes the address as userdata and waits in the loop's complete() until the
 * callback has filled the request in and signalled.
 */
#include "Platform/Audio/PulseAudio/PulseRequests.h"

namespace platform {
namespace {

struct PulseDefaultsRequest {
    PulseLoop* loop = nullptr;
    PulseDefaults defaults;
    bool done = false;
};

void pulseDefaultsRead(pa_context*, const pa_server_info* info, void* userdata) {
    auto* request = static_cast<PulseDefaultsRequest*>(userdata);
    // A null info still sets done below, so the wait ends with both names empty.
    if (info) {
        request->defaults = pulseDefaults(*info);
    }
    request->done = true;
    request->loop->signal();
}

struct PulseSubscribeRequest {
    PulseLoop* loop = nullptr;
    // Stays -1 until the server answers, then 0 for a refusal or 1 for success, so one field holds
    // both the wait's condition and the result.
    int success = -1;
};

void pulseSubscribed(pa_context*, int success, void* userdata) {
    auto* request = static_cast<PulseSubscribeRequest*>(userdata);
    // Any nonzero answer becomes 1, so that a negative one could not read as still waiting.
    request->success = success ? 1 : 0;
    request->loop->signal();
}

} // namespace

std::string pulseProperty(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : "";
}

PulseDefaults pulseDefaults(const pa_server_info& info) {
    return {info.default_source_name ? info.default_source_name : "",
            info.default_sink_name ? info.default_sink_name : ""};
}

PulseDefaults readPulseDefaults(PulseLoop& loop, pa_context* context) {
    PulseDefaultsRequest request{&loop};
    loop.complete(pa_context_get_server_info(context, pulseDefaultsRead, &request),
                  [&] { return request.done; });
    return std::move(request.defaults);
}

void subscribePulse(PulseLoop& loop, pa_context* context, pa_subscription_mask_t mask) {
    PulseSubscribeRequest request{&loop};
    loop.complete(pa_context_subscribe(context, mask, pulseSubscribed, &request),
                  [&] { return request.success >= 0; });
    if (request.success == 0) {
        throw loop.lastError();
    }
}

} // namespace platform
