/*
 * Delivers named notifications synchronously while observers come and go on other threads. The
 * registry maps names to shared registrations under one mutex, and each registration has a mutex
 * of its own, held during its call. A post copies the matching registrations, releases the
 * registry, then calls them; ending an observation unlinks it first, then waits on its call mutex.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// One observer. `calling` is held while the observer runs, so that ending the observation waits for a
// call on another thread; it is recursive so that an observer may end its own observation.
struct NotificationCenter::Observation::Registration {
    // Weak, because the registry owns the registrations; an observation that outlives its centre
    // finds no registry to leave.
    std::weak_ptr<Registry> registry;
    std::uint64_t id = 0;
    std::recursive_mutex calling;
    bool active = true;
    Observer observer;
};

struct NotificationCenter::Registry {
    std::mutex mutex;
    std::uint64_t nextID = 0;
    // Equal names keep their insertion order, and the transparent comparison lets a post look up a
    // string_view without building a string.
    std::multimap<std::string, std::shared_ptr<Observation::Registration>, std::less<>> observers;

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex);
        for (auto entry = observers.begin(); entry != observers.end(); ++entry) {
            if (entry->second->id == id) {
                observers.erase(entry);
                return;
            }
        }
    }
};

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // Ends the observation held so far before taking over the other; self-assignment must not
        // get here, or it would end itself.
        reset();
        registration_ = std::move(other.registration_);
    }
    return *this;
}

void NotificationCenter::Observation::reset() {
    const std::shared_ptr<Registration> registration = std::move(registration_);
    if (!registration) {
        return;
    }
    if (const std::shared_ptr<Registry> registry = registration->registry.lock()) {
        registry->remove(registration->id);
    }
    // A post may have copied this registration before its removal: the lock waits out a call
    // running on another thread, and clearing `active` stops one yet to start.
    std::lock_guard calling(registration->calling);
    registration->active = false;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter& NotificationCenter::workspace() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::string name, Observer observer) {
    auto registration = std::make_shared<Observation::Registration>();
    registration->registry = registry_;
    registration->observer = std::move(observer);
    std::lock_guard lock(registry_->mutex);
    registration->id = registry_->nextID++;
    registry_->observers.emplace(std::move(name), registration);
    return Observation(std::move(registration));
}

void NotificationCenter::post(std::string_view name) {
    std::vector<std::shared_ptr<Observation::Registration>> observers;
    {
        // Held only for the copy: this mutex is not recursive, so an observer that adds, ends or
        // posts would otherwise lock it twice.
        std::lock_guard lock(registry_->mutex);
        const auto [first, last] = registry_->observers.equal_range(name);
        for (auto entry = first; entry != last; ++entry) {
            observers.push_back(entry->second);
        }
    }
    for (const auto& registration : observers) {
        std::lock_guard calling(registration->calling);
        if (registration->active && registration->observer) {
            registration->observer();
        }
    }
}

} // namespace platform
