#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"

#include "Platform/Audio/PulseAudio/PulseRecordStream.h"
#include "Platform/Audio/PulseAudio/PulseRequests.h"

namespace platform {
namespace {

AudioSource makeSource(const pa_source_info& info) {
    AudioSource source;
    source.index = info.index;
    source.name = info.name ? info.name : "";
    source.description = info.description ? info.description : "";
    source.formFactor = pulseProperty(info.proplist, PA_PROP_DEVICE_FORM_FACTOR);
    source.bus = pulseProperty(info.proplist, PA_PROP_DEVICE_BUS);
    if (info.monitor_of_sink != PA_INVALID_INDEX) {
        source.monitorOfSink = info.monitor_of_sink;
    }
    source.sampleRate = info.sample_spec.rate;
    source.channels = info.sample_spec.channels;
    return source;
}

AudioSink makeSink(const pa_sink_info& info) {
    return AudioSink{info.index,
                     info.name ? info.name : "",
                     info.description ? info.description : "",
                     info.monitor_source_name ? info.monitor_source_name : "",
                     info.sample_spec.rate,
                     info.sample_spec.channels,
                     info.state == PA_SINK_RUNNING};
}

} // namespace

class PulseAudioDevices::Subscription final : public DeviceSubscription {
public:
    Subscription(std::shared_ptr<PulseAudioDevices> devices, std::uint64_t id)
        : devices_(std::move(devices)), id_(id) {}
    ~Subscription() override { devices_->unsubscribe(id_); }

private:
    std::shared_ptr<PulseAudioDevices> devices_;
    std::uint64_t id_;
};

std::shared_ptr<PulseAudioDevices> PulseAudioDevices::make() {
    return std::shared_ptr<PulseAudioDevices>(new PulseAudioDevices());
}

PulseAudioDevices::PulseAudioDevices() : loop_(std::make_shared<PulseLoop>()) {
    PulseLoop::Lock lock(*loop_);
    loop_->setConnectHook([this](pa_context* context) {
        if (!listeners_.empty()) {
            startSubscription(context);
        }
    });
}

PulseAudioDevices::~PulseAudioDevices() {
    // Streams may keep the loop and its connection; nothing of theirs may call back into this object.
    PulseLoop::Lock lock(*loop_);
    loop_->setConnectHook(nullptr);
    if (pa_context* context = loop_->existingContext()) {
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
    }
    for (pa_operation* operation : pendingReads_) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
    }
}

std::vector<AudioSource> PulseAudioDevices::sources() {
    PulseLoop::Lock lock(*loop_);
    return readPulseList<pa_source_info, AudioSource, makeSource>(*loop_, loop_->context(),
                                                                  pa_context_get_source_info_list);
}

std::vector<AudioSink> PulseAudioDevices::sinks() {
    PulseLoop::Lock lock(*loop_);
    return readPulseList<pa_sink_info, AudioSink, makeSink>(*loop_, loop_->context(),
                                                            pa_context_get_sink_info_list);
}

std::string PulseAudioDevices::defaultSourceName() {
    PulseLoop::Lock lock(*loop_);
    return readPulseDefaults(*loop_, loop_->context()).source;
}

std::string PulseAudioDevices::defaultSinkName() {
    PulseLoop::Lock lock(*loop_);
    return readPulseDefaults(*loop_, loop_->context()).sink;
}

std::unique_ptr<DeviceSubscription> PulseAudioDevices::subscribe(Listener listener) {
    PulseLoop::Lock lock(*loop_);
    // A new connection subscribes by itself through the connect hook once a listener is registered.
    pa_context* context = loop_->context();
    if (listeners_.empty()) {
        startSubscription(context);
    }
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void PulseAudioDevices::unsubscribe(std::uint64_t id) {
    PulseLoop::Lock lock(*loop_);
    listeners_.erase(id);
}

void PulseAudioDevices::startSubscription(pa_context* context) {
    // The defaults as they are now: a later change event is compared with them.
    const PulseDefaults before = defaults_;
    defaults_ = readPulseDefaults(*loop_, context);
    pa_context_set_subscribe_callback(context, eventArrived, this);
    subscribePulse(*loop_, context,
                   static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                       PA_SUBSCRIPTION_MASK_SOURCE |
                                                       PA_SUBSCRIPTION_MASK_SINK));
    // After a reconnection the server may have come back with other defaults.
    if (!listeners_.empty()) {
        if (before.source != defaults_.source) {
            notify(AudioDeviceChange::defaultSource);
        }
        if (before.sink != defaults_.sink) {
            notify(AudioDeviceChange::defaultSink);
        }
    }
}

void PulseAudioDevices::notify(AudioDeviceChange change) {
    for (const auto& [id, listener] : listeners_) {
        listener(change);
    }
}

void PulseAudioDevices::eventArrived(pa_context* context, pa_subscription_event_type_t type, std::uint32_t,
                                     void* userdata) {
    auto* self = static_cast<PulseAudioDevices*>(userdata);
    switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
        // Only the defaults matter here; read them and compare on the loop's thread.
        std::erase_if(self->pendingReads_, [](pa_operation* operation) {
            if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
                return false;
            }
            pa_operation_unref(operation);
            return true;
        });
        if (pa_operation* operation = pa_context_get_server_info(context, defaultsArrived, self)) {
            self->pendingReads_.push_back(operation);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        self->notify(AudioDeviceChange::sources);
        break;
    case PA_SUBSCRIPTION_EVENT_SINK:
        self->notify(AudioDeviceChange::sinks);
        break;
    default:
        break;
    }
}

void PulseAudioDevices::defaultsArrived(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<PulseAudioDevices*>(userdata);
    if (!info) {
        return;
    }
    PulseDefaults defaults = pulseDefaults(*info);
    const bool sourceChanged = defaults.source != self->defaults_.source;
    const bool sinkChanged = defaults.sink != self->defaults_.sink;
    self->defaults_ = std::move(defaults);
    if (sourceChanged) {
        self->notify(AudioDeviceChange::defaultSource);
    }
    if (sinkChanged) {
        self->notify(AudioDeviceChange::defaultSink);
    }
}

std::unique_ptr<RecordStream> PulseAudioDevices::makeRecordStream(const RecordStream::Options& options) {
    return std::make_unique<PulseRecordStream>(loop_, options);
}

} // namespace platform
