#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ExclusiveFileLock.h"

class QSocketNotifier;

namespace platform {

// One running copy of the app per user: the first claims a lock file and listens on a local socket in
// $XDG_RUNTIME_DIR, and a later one hands it a reopen request instead of starting a second app. The claim
// is made before anything else of the app starts, so that of two copies started in the same instant only
// one goes on. Both ends check that the peer runs as the same user; anything else on the socket is ignored.
class SingleInstance {
public:
    // $XDG_RUNTIME_DIR/<identifier>.instance; empty without a runtime folder (then there is no check).
    static std::filesystem::path socketPath(std::string_view identifier);

    // Asks the copy listening on `socket` to reopen; true when one of ours took the request.
    static bool requestReopen(const std::filesystem::path& socket);
    // Whether a copy of ours listens on `socket`; asks nothing of it.
    static bool isRunning(const std::filesystem::path& socket);

    // What a launch that finds another copy holding the claim asks of it.
    enum class Handover { reopen, nothing };

    // Claims `socket` for this process and listens on it, replacing a stale one. While another copy holds
    // the claim, hands it `handover` (waiting for its socket, which it makes at once) and claims nothing.
    // Needs no Qt application yet. listening() is false when the socket could not be made, and the app
    // then runs unchecked.
    SingleInstance(std::filesystem::path socket, Handover handover);
    // Stops listening and removes the socket, then lets the claim go.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the claim: this one is to end.
    bool claimed() const { return claimed_; }
    bool listening() const { return listener_ >= 0; }
    // From now on `reopen` runs, on the Qt application's thread, for every request of the same user;
    // requests made since the claim wait on the socket until then. Needs the Qt application; an empty
    // function stops handing requests on.
    void serve(std::function<void()> reopen);

    // The one request there is.
    static constexpr std::string_view reopenMessage = "reopen\n";

private:
    struct Peer;

    // Connects to a copy of ours on `socket`, sending `message` when it is not empty.
    static bool reach(const std::filesystem::path& socket, std::string_view message);
    // Takes the claim's lock without waiting; false while another copy holds it.
    bool lock();
    void listen();
    void accept();
    void read(int descriptor);
    void drop(int descriptor);

    std::filesystem::path socket_;
    std::function<void()> reopen_;
    bool claimed_ = true;
    std::optional<ExclusiveFileLock> lock_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Peer>> peers_;
};

} // namespace platform
