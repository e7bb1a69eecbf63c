/*
 * Works out who records from which input by reading the sound server's lists, and tells listeners
 * when that may have changed. Queries copy the server's answers into plain records under the
 * loop's lock. The first listener starts the server subscription, whose events either notify
 * directly or start an asynchronous read that is compared with the remembered default source and
 * running states. After a reconnection the connect hook subscribes again and makes the same
 * comparisons. Listeners, remembered states and pending reads are shared with the loop's
 * callbacks, so other threads must hold the lock to touch them.
 */
#include "Platform/Audio/PulseAudio/PulseAudioClients.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Audio/PulseAudio/PulseRequests.h"

namespace platform {
namespace {

// What a client declares about itself, copied out of the library's structures.
struct PulseClientRecord {
    std::uint32_t index = 0;
    std::string clientName;
    std::string applicationName;
    std::string processID;
    std::string applicationID;
    std::string portalAppID;
    std::string binary;
};

// The library's structures are valid only during its callback, hence the copies. A null name
// becomes an empty string, since a std::string cannot be built from null.
PulseClientRecord makePulseClientRecord(const pa_client_info& info) {
    return {info.index, info.name ? info.name : "", pulseProperty(info.proplist, PA_PROP_APPLICATION_NAME),
            pulseProperty(info.proplist, PA_PROP_APPLICATION_PROCESS_ID),
            pulseProperty(info.proplist, PA_PROP_APPLICATION_ID),
            // Set by PipeWire for applications in a Flatpak or Snap sandbox.
            pulseProperty(info.proplist, "pipewire.access.portal.app_id"),
            pulseProperty(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY)};
}

// One recording stream: which client owns it, which source it reads and whether it is paused.
struct PulseRecordingRecord {
    std::uint32_t client = PA_INVALID_INDEX;
    std::uint32_t source = PA_INVALID_INDEX;
    bool corked = false;
};

PulseRecordingRecord makePulseRecordingRecord(const pa_source_output_info& info) {
    return {info.client, info.source, info.corked != 0};
}

struct PulseSourceRecord {
    std::uint32_t index = 0;
    std::string name;
    bool monitor = false;
    bool running = false;
};

// A source that monitors no sink carries PA_INVALID_INDEX there, which marks it as a real input.
PulseSourceRecord makePulseSourceRecord(const pa_source_info& info) {
    return {info.index, info.name ? info.name : "", info.monitor_of_sink != PA_INVALID_INDEX,
            info.state == PA_SOURCE_RUNNING};
}

// Turns the empty string, which stands for an undeclared property, into an absent value.
std::optional<std::string> declaredText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Accepts a positive decimal number and nothing else, because the text comes from the client
// itself. "4242" gives 4242; "42a" is refused because parsing stops before the end, "-5" and "0"
// because they are not positive, and "99999999999" because it overflows 32 bits.
std::optional<std::int32_t> processIDFrom(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// The file name of a process's executable, for clients that do not name their binary.
std::optional<std::string> executableOfProcess(std::int32_t processID) {
    // With an error code read_symlink does not throw, so a process that has ended or may not be
    // inspected just yields no name.
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (error || target.filename().empty()) {
        return std::nullopt;
    }
    return target.filename().string();
}

// Identifier and executable fall back separately. A client that declares only process 4242, whose
// link points to /usr/bin/recorder, gets the executable "recorder" but no bundle identifier, as
// the /proc name is used for the executable alone.
AudioClient makeAudioClient(const PulseClientRecord& record, const std::set<std::uint32_t>& recording) {
    AudioClient client;
    client.id = record.index;
    client.processID = processIDFrom(record.processID);
    client.readingInput = recording.contains(record.index);
    client.bundleIdentifier = declaredText(record.applicationID);
    if (!client.bundleIdentifier) {
        client.bundleIdentifier = declaredText(record.portalAppID);
    }
    if (!client.bundleIdentifier) {
        client.bundleIdentifier = declaredText(record.binary);
    }
    client.executable = declaredText(record.binary);
    if (!client.executable && client.processID) {
        client.executable = executableOfProcess(*client.processID);
    }
    client.name = record.applicationName.empty() ? record.clientName : record.applicationName;
    return client;
}

} // namespace

// Keeps the client layer alive as long as a listener is registered, so the layer's destructor
// cannot run before the last subscription is gone.
class PulseAudioClients::Subscription final : public DeviceSubscription {
public:
    Subscription(std::shared_ptr<PulseAudioClients> clients, std::uint64_t id)
        : clients_(std::move(clients)), id_(id) {}
    // remove() has released the loop's lock by the time clients_ is destroyed, so dropping the
    // last reference here can run the layer's destructor, which takes that lock itself.
    ~Subscription() override { clients_->remove(id_); }

private:
    std::shared_ptr<PulseAudioClients> clients_;
    std::uint64_t id_;
};

std::shared_ptr<PulseAudioClients> PulseAudioClients::make() {
    // The constructor is called here directly, and the shared_ptr made at once, because add()
    // relies on shared_from_this().
    return std::shared_ptr<PulseAudioClients>(new PulseAudioClients());
}

PulseAudioClients::PulseAudioClients() : loop_(std::make_shared<PulseLoop>()) {
    PulseLoop::Lock lock(*loop_);
    loop_->setConnectHook([this](pa_context* context) {
        // Without listeners there is nothing to follow; add() subscribes when the first one comes.
        if (listeners_.empty()) {
            return;
        }
        // Whatever happened while the server was away: the clients are new, the rest may differ.
        const std::string defaultBefore = defaultSource_;
        // Overwrites defaultSource_, which is why the old name was copied first.
        startSubscription(context);
        notify(Topic::clients);
        if (defaultSource_ != defaultBefore) {
            notify(Topic::defaultInput);
        }
        // Compares each followed input with its last known state. An input that was running and
        // cannot be read any more counts as stopped, so its listeners are told once.
        for (auto& [input, running] : running_) {
            bool now = false;
            try {
                now = readRunning(context, input);
            } catch (const AudioDeviceError&) {
                // Gone with the old server; the default-input listeners hear of its successor.
            }
            if (now != running) {
                running = now;
                notify(Topic::running, input);
            }
        }
    });
}

PulseAudioClients::~PulseAudioClients() {
    PulseLoop::Lock lock(*loop_);
    // The hook, the subscribe callback and the pending reads all carry a raw pointer to this
    // object, so each is detached under the lock before the members go.
    loop_->setConnectHook(nullptr);
    if (pa_context* context = loop_->existingContext()) {
        // Uses the existing context only, as tearing down should not open a connection.
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
    }
    for (pa_operation* operation : pendingReads_) {
        // Cancelling keeps the callback of an unfinished read from running later with a dangling
        // pointer. The reference is given back in either case.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
    }
}

std::vector<AudioClient> PulseAudioClients::clients() {
    std::vector<PulseClientRecord> records;
    std::vector<PulseRecordingRecord> recordings;
    std::vector<PulseSourceRecord> sources;
    {
        // The lock covers only the three reads; the matching below, with its /proc lookups, works
        // on copies and does not hold up the loop.
        PulseLoop::Lock lock(*loop_);
        pa_context* context = loop_->context();
        records = readPulseList<pa_client_info, PulseClientRecord, makePulseClientRecord>(
            *loop_, context, pa_context_get_client_info_list);
        recordings = readPulseList<pa_source_output_info, PulseRecordingRecord, makePulseRecordingRecord>(
            *loop_, context, pa_context_get_source_output_info_list);
        sources = readPulseList<pa_source_info, PulseSourceRecord, makePulseSourceRecord>(
            *loop_, context, pa_context_get_source_info_list);
    }
    // Real inputs only, so that recording a sink's monitor does not count as using a microphone.
    std::set<std::uint32_t> inputs;
    for (const PulseSourceRecord& source : sources) {
        if (!source.monitor) {
            inputs.insert(source.index);
        }
    }
    std::set<std::uint32_t> recording;
    for (const PulseRecordingRecord& stream : recordings) {
        // Suppose source 3 is a microphone and source 4 a monitor. Client 17 with a running stream
        // on 3 counts; client 18 on 4 does not, nor does client 19 whose stream on 3 is corked.
        // Streams that belong to no client carry PA_INVALID_INDEX and are skipped.
        if (!stream.corked && stream.client != PA_INVALID_INDEX && inputs.contains(stream.source)) {
            recording.insert(stream.client);
        }
    }
    std::vector<AudioClient> clients;
    for (const PulseClientRecord& record : records) {
        clients.push_back(makeAudioClient(record, recording));
    }
    std::ranges::sort(clients, {}, &AudioClient::id);
    return clients;
}

std::vector<RunningApplication> PulseAudioClients::runningApplications() {
    std::vector<RunningApplication> applications;
    for (AudioClient& client : clients()) {
        RunningApplication application;
        application.bundleID = std::move(client.bundleIdentifier);
        // 0 stands for an unknown process, since this field cannot be absent.
        application.processIdentifier = client.processID.value_or(0);
        // Set even when the client has no name, so it may hold an empty string. The program path,
        // window number and activation policy keep their defaults.
        application.localizedName = std::move(client.name);
        applications.push_back(std::move(application));
    }
    return applications;
}

std::optional<std::uint32_t> PulseAudioClients::defaultInput() {
    PulseLoop::Lock lock(*loop_);
    pa_context* context = loop_->context();
    // The server reports its default by name, while callers follow inputs by index, so the name is
    // looked up in the source list. Monitors are not filtered out here: if one is the default, its
    // index is returned.
    const std::string name = readPulseDefaults(*loop_, context).source;
    if (name.empty()) {
        return std::nullopt;
    }
    const auto sources = readPulseList<pa_source_info, PulseSourceRecord, makePulseSourceRecord>(
        *loop_, context, pa_context_get_source_info_list);
    const auto source = std::ranges::find(sources, name, &PulseSourceRecord::name);
    // The default may name a source that is not in the list, which reads as having no default.
    if (source == sources.end()) {
        return std::nullopt;
    }
    return source->index;
}

bool PulseAudioClients::isRunningSomewhere(std::uint32_t input) {
    PulseLoop::Lock lock(*loop_);
    return readRunning(loop_->context(), input);
}

// Asks for the one source by index through the same list reader, so the answer holds at most one
// record. Call it with the loop's lock held or from the connect hook.
bool PulseAudioClients::readRunning(pa_context* context, std::uint32_t input) {
    const auto sources = readPulseList<pa_source_info, PulseSourceRecord, makePulseSourceRecord>(
        *loop_, context, [input](pa_context* c, pa_source_info_cb_t callback, void* userdata) {
            return pa_context_get_source_info_by_index(c, input, callback, userdata);
        });
    // An index without a source is reported as an error, not as "not running", so that callers can
    // tell a vanished input from an idle one.
    if (sources.empty()) {
        throw PulseLoop::error(PA_ERR_NOENTITY);
    }
    return sources.front().running;
}

std::unique_ptr<DeviceSubscription> PulseAudioClients::listenToClients(Listener listener) {
    // The input number is unused for this topic and for the default input; notify() compares it
    // only for Topic::running.
    return add({Topic::clients, 0, std::move(listener)});
}

std::unique_ptr<DeviceSubscription> PulseAudioClients::listenToDefaultInput(Listener listener) {
    return add({Topic::defaultInput, 0, std::move(listener)});
}

std::unique_ptr<DeviceSubscription> PulseAudioClients::listenToRunning(std::uint32_t input,
                                                                       Listener listener) {
    return add({Topic::running, input, std::move(listener)});
}

// Does everything that can fail at the server before the listener is stored, so a refused request
// leaves no registration behind.
std::unique_ptr<DeviceSubscription> PulseAudioClients::add(Registration registration) {
    PulseLoop::Lock lock(*loop_);
    // A new connection subscribes by itself through the connect hook once a listener is registered.
    pa_context* context = loop_->context();
    // The connect hook skips an empty listener map, so the first listener has to start the
    // subscription here.
    if (listeners_.empty()) {
        startSubscription(context);
    }
    if (registration.topic == Topic::running && !running_.contains(registration.input)) {
        // The state later events are compared with; an input that is gone cannot be followed.
        running_[registration.input] = readRunning(context, registration.input);
    }
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(registration));
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void PulseAudioClients::remove(std::uint64_t id) {
    PulseLoop::Lock lock(*loop_);
    const auto registration = listeners_.find(id);
    if (registration == listeners_.end()) {
        return;
    }
    const Topic topic = registration->second.topic;
    const std::uint32_t input = registration->second.input;
    listeners_.erase(registration);
    // Several listeners may follow one input and share its remembered state, so it is dropped only
    // with the last of them. With two listeners on input 3, removing one keeps the entry.
    if (topic == Topic::running && std::ranges::none_of(listeners_, [&](const auto& entry) {
            return entry.second.topic == Topic::running && entry.second.input == input;
        })) {
        running_.erase(input);
    }
}

void PulseAudioClients::startSubscription(pa_context* context) {
    // Remembers the current default as the base for defaultsArrived(); without it the first server
    // event could report a change that never happened.
    defaultSource_ = readPulseDefaults(*loop_, context).source;
    pa_context_set_subscribe_callback(context, eventArrived, this);
    subscribePulse(
        *loop_, context,
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_CLIENT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                            PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER));
}

// Calls the listeners while walking the map, so a listener that registered or removed one would
// change the map under the loop.
void PulseAudioClients::notify(Topic topic, std::uint32_t input) {
    for (const auto& [id, registration] : listeners_) {
        if (registration.topic == topic && (topic != Topic::running || registration.input == input)) {
            registration.listener();
        }
    }
}

// Keeps the operation so that the destructor can cancel it, and first releases those that have
// finished, which stops the list from growing with each event.
void PulseAudioClients::keepRead(pa_operation* operation) {
    std::erase_if(pendingReads_, [](pa_operation* read) {
        if (pa_operation_get_state(read) == PA_OPERATION_RUNNING) {
            return false;
        }
        pa_operation_unref(read);
        return true;
    });
    // The library returns null when it could not send the request; there is nothing to keep then.
    if (operation) {
        pendingReads_.push_back(operation);
    }
}

// Runs on the loop's thread, where waiting for an answer would block the very loop that delivers
// it. Reads started here therefore finish in defaultsArrived() and sourceArrived().
void PulseAudioClients::eventArrived(pa_context* context, pa_subscription_event_type_t type,
                                     std::uint32_t index, void* userdata) {
    auto* self = static_cast<PulseAudioClients*>(userdata);
    switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
    case PA_SUBSCRIPTION_EVENT_CLIENT:
    // Streams coming, going or being corked arrive as source-output events. Other changes of a
    // stream do too, so listeners may be called although clients() would return the same.
    case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
        self->notify(Topic::clients);
        break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
        // Only the default source matters; read it and compare on the loop's thread.
        self->keepRead(pa_context_get_server_info(context, defaultsArrived, self));
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        // Any change of a followed input may be its state; a removed one has none left to read.
        if (self->running_.contains(index) &&
            (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) {
            self->keepRead(pa_context_get_source_info_by_index(context, index, sourceArrived, self));
        }
        break;
    default:
        break;
    }
}

void PulseAudioClients::defaultsArrived(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<PulseAudioClients*>(userdata);
    // A failed read leaves the remembered default as it was.
    if (!info) {
        return;
    }
    std::string source = pulseDefaults(*info).source;
    // Server events also come for other settings, such as the default sink; comparing names keeps
    // those from the listeners.
    if (source != self->defaultSource_) {
        self->defaultSource_ = std::move(source);
        self->notify(Topic::defaultInput);
    }
}

void PulseAudioClients::sourceArrived(pa_context*, const pa_source_info* info, int, void* userdata) {
    auto* self = static_cast<PulseAudioClients*>(userdata);
    // A by-index read calls back once with the source and again without one to mark the end or an
    // error; only the first call carries a state.
    if (!info) {
        return;
    }
    const auto seen = self->running_.find(info->index);
    const bool running = info->state == PA_SOURCE_RUNNING;
    // The last listener may have left while the read was under way, so the entry is looked up
    // anew. If two events lead to two reads that both find the input running, only the first
    // notifies.
    if (seen != self->running_.end() && seen->second != running) {
        seen->second = running;
        self->notify(Topic::running, info->index);
    }
}

} // namespace platform
