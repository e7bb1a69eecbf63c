#include "textnorm/src/fst/openfst/Grammar.h"

#include <exception>
#include <sstream>
#include <string>

#include "textnorm/src/fst/openfst/Machine.h"
#include "textnorm/src/fst/openfst/OpenFstErrors.h"

namespace textnorm::fst {

namespace {

// The reader does not check where transitions lead; a bad target would be read out of bounds.
bool statesInRange(const ::fst::StdVectorFst& machine) {
    const auto stateCount = machine.NumStates();
    const auto start = machine.Start();
    if (start == ::fst::kNoStateId ? stateCount != 0 : start < 0 || start >= stateCount) {
        return false;
    }
    for (::fst::StdArc::StateId state = 0; state < stateCount; ++state) {
        for (::fst::ArcIterator<::fst::StdVectorFst> arcs(machine, state); !arcs.Done(); arcs.Next()) {
            const auto next = arcs.Value().nextstate;
            if (next < 0 || next >= stateCount) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

Grammar::Grammar(std::unique_ptr<Machine> machine) : machine_(std::move(machine)) {}

Grammar::~Grammar() = default;

std::int64_t Grammar::stateCount() const {
    return machine_->fst.NumStates();
}

std::unique_ptr<const Grammar> Grammar::read(std::string_view openFstBinary) {
    useNonFatalOpenFstErrors();
    std::unique_ptr<::fst::StdVectorFst> machine;
    try {
        std::istringstream stream{std::string(openFstBinary)};
        // Checks the magic number, the type "vector", the arc type "standard" and the version.
        machine.reset(::fst::StdVectorFst::Read(stream, ::fst::FstReadOptions("grammar")));
    } catch (const std::exception&) {
        // A corrupt header can ask for an impossible number of states.
        return nullptr;
    }
    if (!machine || machine->Properties(::fst::kError, false) != 0 || !statesInRange(*machine)) {
        return nullptr;
    }
    return std::make_unique<const Grammar>(std::make_unique<Machine>(Machine{std::move(*machine)}));
}

} // namespace textnorm::fst
