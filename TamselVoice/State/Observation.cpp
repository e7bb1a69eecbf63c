#include "TamselVoice/State/Observation.h"

#include <algorithm>

namespace tamsel::app {

namespace {

thread_local ObservationScope* currentObservationScope = nullptr;

} // namespace

// One onChange shared by all the fields one scope read; it fires at most once.
struct ObservationRegistrar::Observer {
    std::function<void()> onChange;
    bool fired = false;
};

void ObservationRegistrar::access(Field field) {
    if (ObservationScope* scope = ObservationScope::current()) {
        scope->record(*this, field);
    }
}

void ObservationRegistrar::didChange(Field field) {
    const auto found = observers_.find(field);
    if (found == observers_.end()) {
        return;
    }
    // Taken out first: an onChange that renders again subscribes anew to this very field.
    std::vector<std::shared_ptr<Observer>> told = std::move(found->second);
    observers_.erase(found);
    for (const auto& observer : told) {
        if (!observer->fired) {
            observer->fired = true;
            // Released before the call, so what the callback captured goes once the call is done.
            std::function<void()> onChange = std::move(observer->onChange);
            onChange();
        }
    }
}

void ObservationRegistrar::subscribe(Field field, const std::shared_ptr<Observer>& observer) {
    auto& list = observers_[field];
    // Observers already told through another field are dropped here, so lists do not grow.
    std::erase_if(list, [](const std::shared_ptr<Observer>& entry) { return entry->fired; });
    list.push_back(observer);
}

ObservationScope* ObservationScope::current() {
    return currentObservationScope;
}

void ObservationScope::record(ObservationRegistrar& registrar, ObservationRegistrar::Field field) {
    const bool known = std::any_of(reads.begin(), reads.end(), [&](const Read& read) {
        return read.registrar == &registrar && read.field == field;
    });
    if (!known) {
        reads.push_back({&registrar, field});
    }
}

void ObservationScope::finish(std::function<void()> onChange) {
    if (reads.empty()) {
        return;
    }
    auto observer = std::make_shared<ObservationRegistrar::Observer>();
    observer->onChange = std::move(onChange);
    for (const Read& read : reads) {
        read.registrar->subscribe(read.field, observer);
    }
}

namespace observation_detail {

OpenScope::OpenScope() {
    scope_.outer = currentObservationScope;
    currentObservationScope = &scope_;
}

OpenScope::~OpenScope() {
    currentObservationScope = scope_.outer;
}

} // namespace observation_detail

} // namespace tamsel::app
