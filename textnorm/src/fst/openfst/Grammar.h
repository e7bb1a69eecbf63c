#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// OpenFst 1.7's headers compile as C++17 only (they use allocator members that C++20
// removed), so the transducer library stays inside this folder, which is built as C++17.
// Headers included from outside it, like this one, must not name OpenFst types.
namespace textnorm::fst {

// A loaded grammar: a weighted transducer over the tropical semiring whose labels are UTF-8
// bytes (1 to 255; 0 is epsilon), with each state's transitions sorted by input label.
// Immutable once read, so any number of threads may use it at once.
class Grammar {
public:
    struct Machine; // the OpenFst vector transducer, defined in Machine.h

    // Parses an OpenFst binary file of type "vector" with standard arcs; nothing when the
    // bytes are not one (wrong magic, type or arc type, truncated, or a transition or start
    // state that names no state).
    static std::unique_ptr<const Grammar> read(std::string_view openFstBinary);

    explicit Grammar(std::unique_ptr<Machine> machine);
    ~Grammar();
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    const Machine& machine() const { return *machine_; }
    std::int64_t stateCount() const;

private:
    std::unique_ptr<Machine> machine_;
};

} // namespace textnorm::fst
