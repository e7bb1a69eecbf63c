#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tamsel::app {

// Per-field change notification for the UI state, on the main thread only (no locks). A view renders
// inside withObservationTracking; every field it read there is remembered, and the first later change
// of any of them tells it once, after the new value is stored. It then tracks again by rendering again.
class ObservationRegistrar {
public:
    // A field, named by its address in the observed object.
    using Field = const void*;

    ObservationRegistrar() = default;
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    // Records that the current tracking scope, if any, read `field`.
    void access(Field field);

    // Runs `change` on `field`, then tells every scope that read the field (before it) that it changed.
    template <typename Change> void withMutation(Field field, Change&& change) {
        std::forward<Change>(change)();
        didChange(field);
    }

private:
    friend struct ObservationScope;
    struct Observer;

    void didChange(Field field);
    void subscribe(Field field, const std::shared_ptr<Observer>& observer);

    std::unordered_map<Field, std::vector<std::shared_ptr<Observer>>> observers_;
};

// The scope withObservationTracking opens while `apply` runs; internal to the tracking.
struct ObservationScope {
    struct Read {
        ObservationRegistrar* registrar;
        ObservationRegistrar::Field field;
    };

    static ObservationScope* current();
    void record(ObservationRegistrar& registrar, ObservationRegistrar::Field field);
    // Subscribes `onChange` to every field read, once however many there are.
    void finish(std::function<void()> onChange);

    std::vector<Read> reads;
    ObservationScope* outer = nullptr;
};

// Runs `apply` and returns its result; the first change afterwards of any tracked field `apply` read calls
// `onChange` once. A scope nested in another records its reads for itself only.
template <typename Apply>
std::invoke_result_t<Apply&> withObservationTracking(Apply&& apply, std::function<void()> onChange);

} // namespace tamsel::app

#include "TamselVoice/State/ObservationTracking.h"
