#pragma once

#include <utility>

#include "TamselVoice/State/Observation.h"

namespace tamsel::app {

// A field whose reads are recorded and whose changes notify. Assigning a value equal (by T's equality) to
// the stored one stores it silently; a change made in place through modify() always notifies.
template <typename T> class Tracked {
public:
    Tracked(ObservationRegistrar& registrar, T initial) : registrar_(registrar), value_(std::move(initial)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    const T& get() const {
        registrar_.access(this);
        return value_;
    }

    void set(T value) {
        if (value == value_) {
            value_ = std::move(value);
            return;
        }
        registrar_.withMutation(this, [&] { value_ = std::move(value); });
    }

    // Changes the value in place (insert into a set, set one entry of a map); notifies even when
    // nothing ends up different.
    template <typename Change> void modify(Change&& change) {
        registrar_.access(this);
        registrar_.withMutation(this, [&] { std::forward<Change>(change)(value_); });
    }

private:
    ObservationRegistrar& registrar_;
    T value_;
};

// A field whose every assignment notifies, equal or not: for values the UI treats as events.
template <typename T> class AlwaysTracked {
public:
    AlwaysTracked(ObservationRegistrar& registrar, T initial)
        : registrar_(registrar), value_(std::move(initial)) {}
    AlwaysTracked(const AlwaysTracked&) = delete;
    AlwaysTracked& operator=(const AlwaysTracked&) = delete;

    const T& get() const {
        registrar_.access(this);
        return value_;
    }

    void set(T value) {
        registrar_.withMutation(this, [&] { value_ = std::move(value); });
    }

    template <typename Change> void modify(Change&& change) {
        registrar_.access(this);
        registrar_.withMutation(this, [&] { std::forward<Change>(change)(value_); });
    }

private:
    ObservationRegistrar& registrar_;
    T value_;
};

} // namespace tamsel::app
