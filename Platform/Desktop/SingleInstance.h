#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ExclusiveFileLock.h"

class QSocketNotifier;

namespace platform {

// One running copy of the app per user: the first claims a lock file and listens on a local socket in
// $XDG_RUNTIME_DIR (InstanceSocket), and a later one hands it a reopen request instead of starting a second
// app. The claim is made before anything else of the app starts, so that of two copies started in the
// same instant only one goes on. Both ends check that the peer runs as the same user; anything else on
// the socket is ignored. A copy that holds the claim but does not answer (stopped, hung, or not yet
// serving when the patience runs out) is reported, never waited on past the patience.
class SingleInstance {
public:
    // What a launch that finds another copy holding the claim asks of it.
    enum class Handover { reopen, nothing };

    // How long a launch waits for the copy holding the claim to take its request.
    static constexpr std::chrono::milliseconds handoverPatience{10'000};

    // Claims `socket` for this process and listens on it, replacing a stale one. While another copy holds
    // the claim, hands it `handover` within `patience` and claims nothing. Needs no Qt application yet.
    // listening() is false when the socket could not be made, and the app then runs unchecked.
    SingleInstance(std::filesystem::path socket, Handover handover,
                   std::chrono::milliseconds patience = handoverPatience);
    // Stops listening and removes the socket, then lets the claim go.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the claim: this one is to end.
    bool claimed() const { return claimed_; }
    // Whether the copy holding the claim took the handover; false when it did not answer in time.
    bool handedOver() const { return handedOver_; }
    // The process id of the copy that holds the claim and did not answer, when it can be told.
    std::optional<std::int64_t> silentHolder() const { return silentHolder_; }
    bool listening() const { return listener_ >= 0; }
    // From now on `reopen` runs, on the Qt application's thread, for every request of the same user, and
    // the request is answered; requests made since the claim wait on the socket until then. Needs the Qt
    // application; an empty function stops handing requests on.
    void serve(std::function<void()> reopen);

private:
    struct Peer;

    // Takes the claim's lock without waiting; false while another copy holds it.
    bool lock();
    void listen();
    void accept();
    void read(int descriptor);
    void drop(int descriptor);

    std::filesystem::path socket_;
    std::function<void()> reopen_;
    bool claimed_ = true;
    bool handedOver_ = false;
    std::optional<std::int64_t> silentHolder_;
    std::optional<ExclusiveFileLock> lock_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Peer>> peers_;
};

} // namespace platform
