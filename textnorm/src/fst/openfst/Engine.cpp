/*
 * Turns the text into a chain of byte transitions, composes it with the grammar, trims and
 * simplifies the result, and reads the best path's bytes from it. Each call builds its own
 * machines, and the grammar is only an operand. Errors are made non-fatal first, because the
 * checks between the steps rely on the error property being set instead of the process ending.
 */
#include "textnorm/src/fst/openfst/Engine.h"

#include <fst/compose.h>
#include <fst/connect.h>
#include <fst/rmepsilon.h>

#include "Platform/Foundation/Utf8.h"
#include "textnorm/src/fst/openfst/BestPath.h"
#include "textnorm/src/fst/openfst/Machine.h"
#include "textnorm/src/fst/openfst/OpenFstErrors.h"

namespace textnorm::fst::engine {

namespace {

using Machine = ::fst::StdVectorFst;
using Arc = Machine::Arc;

// One transition per byte, each reading and writing that byte.
Machine linearAcceptor(std::string_view text) {
    Machine acceptor;
    acceptor.ReserveStates(static_cast<Arc::StateId>(text.size() + 1));
    Arc::StateId state = acceptor.AddState();
    acceptor.SetStart(state);
    for (const char byte : text) {
        const Arc::StateId next = acceptor.AddState();
        // Through unsigned char, so byte 0xC3 becomes label 195 and not a negative number where
        // char is signed.
        const auto label = static_cast<Arc::Label>(static_cast<unsigned char>(byte));
        acceptor.AddArc(state, Arc(label, label, Arc::Weight::One(), next));
        state = next;
    }
    acceptor.SetFinal(state, Arc::Weight::One());
    return acceptor;
}

// Reads the stored error bit only; false asks OpenFst not to compute properties.
bool failed(const Machine& machine) {
    return machine.Properties(::fst::kError, false) != 0;
}

} // namespace

std::optional<std::string> apply(const Grammar& grammar, std::string_view text) {
    useNonFatalOpenFstErrors();
    const Machine acceptor = linearAcceptor(text);

    // Both sides matched through sorted-label lookup, epsilons handled by the sequence
    // filter; the composition is expanded in full, then trimmed.
    Machine machine;
    ::fst::Compose(acceptor, grammar.machine().fst, &machine,
                   ::fst::ComposeOptions(false, ::fst::SEQUENCE_FILTER));
    if (failed(machine)) {
        return std::nullopt;
    }
    ::fst::Connect(&machine);
    // Trimming leaves no states when the grammar does not accept the text.
    if (failed(machine) || machine.NumStates() == 0 || machine.Start() == ::fst::kNoStateId) {
        return std::nullopt;
    }
    ::fst::RmEpsilon(&machine);
    if (failed(machine)) {
        return std::nullopt;
    }

    std::optional<std::string> bytes = bestPathOutput(machine);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return platform::repairedUtf8(*bytes);
}

} // namespace textnorm::fst::engine
