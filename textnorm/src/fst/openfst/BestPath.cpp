/*
 * Finds the cheapest path in three stages: order the states reachable from the start, relax each
 * one's arcs in that order, then pick the best final state and walk its back-pointers to the
 * start. Distances and back-pointers are indexed by state number and are written together, so a
 * pointer describes the path its distance was measured on. Weights are added and compared as plain
 * floats, which is the tropical semiring's arithmetic.
 */
#include "textnorm/src/fst/openfst/BestPath.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace textnorm::fst {

namespace {

using Machine = ::fst::StdVectorFst;
using StateId = Machine::StateId;
using Label = Machine::Arc::Label;

// Marks a state not reached yet; it is also the final weight OpenFst gives a state that is not
// final.
constexpr float infinity = std::numeric_limits<float>::infinity();

// Depth-first search with an explicit stack of (state, expanded); the reversed finishing
// order is topological when the machine has no cycles.
std::vector<StateId> relaxationOrder(const Machine& machine) {
    const auto stateCount = static_cast<std::size_t>(machine.NumStates());
    std::vector<bool> visited(stateCount, false);
    std::vector<StateId> finished;
    finished.reserve(stateCount);
    std::vector<std::pair<StateId, bool>> stack{{machine.Start(), false}};
    while (!stack.empty()) {
        // A copy, since the entry is popped on the next line.
        const auto [state, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            finished.push_back(state);
            continue;
        }
        // A state can be stacked by several arcs before its first visit; later entries are dropped
        // here.
        if (visited[state]) {
            continue;
        }
        visited[state] = true;
        // Pushed beneath its successors, so it is popped as finished only after they are. The last
        // arc's target is explored first, so arc order affects the order returned and with it the
        // ties.
        stack.emplace_back(state, true);
        for (::fst::ArcIterator<Machine> arcs(machine, state); !arcs.Done(); arcs.Next()) {
            const StateId next = arcs.Value().nextstate;
            if (!visited[next]) {
                stack.emplace_back(next, false);
            }
        }
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

// The label is kept with the state because parallel arcs may write different bytes.
struct BackPointer {
    StateId previous = ::fst::kNoStateId;
    Label output = 0;
};

} // namespace

std::optional<std::string> bestPathOutput(const Machine& machine) {
    const StateId start = machine.Start();
    if (start == ::fst::kNoStateId) {
        return std::nullopt;
    }
    const auto stateCount = static_cast<std::size_t>(machine.NumStates());
    std::vector<float> distance(stateCount, infinity);
    std::vector<BackPointer> backPointers(stateCount);
    distance[start] = 0;

    for (const StateId state : relaxationOrder(machine)) {
        if (distance[state] == infinity) {
            continue;
        }
        for (::fst::ArcIterator<Machine> arcs(machine, state); !arcs.Done(); arcs.Next()) {
            const auto& arc = arcs.Value();
            const float candidate = distance[state] + arc.weight.Value();
            if (candidate < distance[arc.nextstate]) {
                distance[arc.nextstate] = candidate;
                backPointers[arc.nextstate] = {state, arc.olabel};
            }
        }
    }

    StateId best = ::fst::kNoStateId;
    float bestWeight = infinity;
    for (StateId state = 0; state < static_cast<StateId>(stateCount); ++state) {
        // Infinite for unreached and non-final states, so the strict comparison never picks them.
        const float total = distance[state] + machine.Final(state).Value();
        if (total < bestWeight) {
            best = state;
            bestWeight = total;
        }
    }
    if (best == ::fst::kNoStateId) {
        return std::nullopt;
    }

    // A simple path has fewer steps than there are states; more means the back-pointers
    // run in a circle, which only a negative-weight cycle can cause.
    std::string output;
    std::size_t steps = 0;
    for (StateId state = best; backPointers[state].previous != ::fst::kNoStateId;
         state = backPointers[state].previous) {
        if (++steps > stateCount) {
            return std::nullopt;
        }
        if (backPointers[state].output != 0) {
            output.push_back(static_cast<char>(backPointers[state].output & 0xFF));
        }
    }
    // The walk met the bytes last to first: "abc" was gathered as "cba".
    std::reverse(output.begin(), output.end());
    return output;
}

} // namespace textnorm::fst
