#pragma once

#include <optional>
#include <string>

#include <fst/vector-fst.h>

namespace textnorm::fst {

// The output bytes of the cheapest path from the start state to a final state of an
// epsilon-free machine (labels taken as bytes, epsilon outputs skipped). Ties have fixed
// winners, because the grammars are written against them:
//   - states are relaxed once each, in reverse depth-first finishing order, and a later
//     relaxation must be strictly cheaper to replace an earlier one;
//   - among final states of equal total weight, the lowest-numbered one wins.
// Exact for acyclic machines; on a cycle, a relaxation back to a state already passed is
// kept but not carried further. Nothing when no final state is reachable, or when a
// negative-weight cycle makes the back-pointers loop (no cheapest path exists then).
std::optional<std::string> bestPathOutput(const ::fst::StdVectorFst& machine);

} // namespace textnorm::fst
