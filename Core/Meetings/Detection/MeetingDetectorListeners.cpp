/*
 * Keeps up to three subscriptions on the sound server's clients, each held by a pointer whose
 * reset gives it up. The two system ones are taken together or not at all; the third follows one
 * input device at a time and is replaced when the device changes. A std::exception from a
 * registration comes back as false.
 */
#include "Core/Meetings/Detection/MeetingDetectorListeners.h"

#include <exception>
#include <utility>

namespace tamsel {

MeetingDetectorListeners::MeetingDetectorListeners(platform::AudioClients& clients) : clients_(clients) {}

bool MeetingDetectorListeners::addSystemListeners(platform::AudioClients::Listener onListChange,
                                                  platform::AudioClients::Listener onDefaultDeviceChange) {
    try {
        listBlock_ = clients_.listenToClients(std::move(onListChange));
    } catch (const std::exception&) {
        return false;
    }
    try {
        defaultDeviceBlock_ = clients_.listenToDefaultInput(std::move(onDefaultDeviceChange));
    } catch (const std::exception&) {
        listBlock_.reset();
        return false;
    }
    return true;
}

bool MeetingDetectorListeners::listenToInputDevice(std::uint32_t device,
                                                   platform::AudioClients::Listener onChange) {
    if (runningDevice_ == device && runningBlock_) {
        return true;
    }
    // The old listener goes first, so if the new registration fails no device counts as followed
    // and the next call for this device tries again.
    removeRunningListener();
    try {
        runningBlock_ = clients_.listenToRunning(device, std::move(onChange));
    } catch (const std::exception&) {
        return false;
    }
    runningDevice_ = device;
    return true;
}

void MeetingDetectorListeners::removeRunningListener() {
    runningBlock_.reset();
    runningDevice_.reset();
}

void MeetingDetectorListeners::removeAll() {
    listBlock_.reset();
    defaultDeviceBlock_.reset();
    removeRunningListener();
}

} // namespace tamsel
