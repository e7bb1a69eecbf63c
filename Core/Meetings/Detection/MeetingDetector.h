#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Meetings/Detection/MeetingDetectorListeners.h"
#include "Platform/Audio/AudioClients.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// Notices that a call is under way without help from the call application: it watches the sound
// server's clients, the default input and whether that input runs, and decides that a call started
// when a known call application (a conferencing app, a messenger with calls, a browser) records from
// an input and still does two seconds later. It records nothing and touches neither the store nor any
// audio file; our own process is never a candidate, so the app's own capture never triggers it.
//
// A serial object: every operation runs on its own queue, one at a time; the sound server's listeners
// only post work to that queue. Thread-safe; signals() and stop() block until the queue has run them.
class MeetingDetector {
public:
    // A call application read input when first seen and still did at the confirmation; its friendly
    // name.
    struct Started {
        std::string processName;
        friend bool operator==(const Started&, const Started&) = default;
    };
    // No call application reads input any more.
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    using Signal = std::variant<Started, Ended>;

    // How long a candidate must keep reading input before it counts as a call.
    static constexpr std::chrono::milliseconds confirmationDelay{2000};
    // When the input starts running with no call application reading it, the one look taken later.
    static constexpr std::chrono::milliseconds followUpDelay{500};

    // Installs the listeners on the detector's queue and returns at once; cannot fail (a failure to
    // install is logged, and the detector stays silent).
    explicit MeetingDetector(
        std::shared_ptr<platform::AudioClients> clients = platform::AudioClients::system(),
        std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());
    // Removes the listeners and finishes every stream.
    ~MeetingDetector();
    MeetingDetector(const MeetingDetector&) = delete;
    MeetingDetector& operator=(const MeetingDetector&) = delete;

    // A new stream of every signal sent from now on, buffered without limit; several may be open at
    // once. Nothing is replayed: a stream opened during a call hears its end only.
    platform::AsyncStream<Signal> signals();
    // Ends the detector's work for good: listeners and pending checks go, every open stream finishes,
    // and streams opened later stay silent. A call in progress gets no `Ended`.
    void stop();

    // Whether a program is a call application, by its bundle identifier's root (letter case ignored)
    // or its executable's name.
    static bool isCallApp(const std::optional<std::string>& bundleID,
                          const std::optional<std::string>& executable);
    // The name a call application is offered under: a known helper's application, else the running
    // application whose identifier the bundle identifier is or extends (regular ones first, the
    // shortest identifier among them), else the bundle identifier, else "pid " and the process id.
    static std::string friendlyName(const std::optional<std::string>& bundleID,
                                    const std::optional<std::string>& executable, std::int32_t pid,
                                    const std::vector<platform::RunningApplication>& runningApps);

private:
    // The clients with a process of their own (ours left out), by client id.
    using Snapshot = std::map<std::uint32_t, platform::AudioClient>;
    using Continuation = platform::AsyncStream<Signal>::Continuation;

    // Lets stream termination handlers, which run on any thread, reach the queue only while the
    // detector exists.
    struct Gate {
        std::mutex mutex;
        MeetingDetector* detector = nullptr;
    };

    // All of these run on the queue.
    void installListeners();
    void registerDeviceListener();
    void deviceRunningChanged();
    void deviceFollowUp(std::uint64_t generation);
    Snapshot refresh();
    Snapshot currentProcesses();
    Snapshot readingInput(const Snapshot& snapshot) const;
    void evaluate(const Snapshot& snapshot);
    void confirmCandidate(std::uint32_t candidate, const std::string& name, std::uint64_t generation);
    void yield(const Signal& signal);
    std::string displayName(const platform::AudioClient& client);
    void endWork();
    // A listener that only posts `job` to the queue, where it runs unless the work has ended.
    platform::AudioClients::Listener posting(std::function<void()> job);

    platform::Logger logger_{"com.tamselvoice", "detector"};
    const std::int32_t ownPID_;
    std::shared_ptr<platform::AudioClients> clients_;
    std::shared_ptr<platform::Clock> clock_;
    MeetingDetectorListeners listeners_;
    std::shared_ptr<Gate> gate_;
    std::map<std::uint64_t, Continuation> continuations_;
    std::uint64_t nextStream_ = 0;
    std::optional<std::uint32_t> pendingCandidate_;
    std::shared_ptr<platform::Task> debounceTask_;
    std::shared_ptr<platform::Task> followUpTask_;
    // Which confirmation or follow-up is current: one cancelled after it fired must not act.
    std::uint64_t debounceGeneration_ = 0;
    std::uint64_t followUpGeneration_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    platform::SerialQueue queue_; // last: drained and joined before the members its jobs use go
};

} // namespace tamsel
