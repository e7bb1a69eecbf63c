/*
 * Loads embedded test grammars by name on first use and keeps them for the rest of the process,
 * for use from several threads.
 */
#include "tests/textnorm/fst/TestGrammars.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "textnorm/src/fst/EmbeddedGrammars.h"
#include "textnorm/src/fst/LoadGz.h"

namespace textnorm::testing {

const fst::Grammar& testGrammar(std::string_view storedName) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const fst::Grammar>, std::less<>> loaded;
    // Held during loading too, so two callers cannot load one grammar twice. Entries are never
    // erased, which keeps returned references valid.
    std::lock_guard lock(mutex);
    auto found = loaded.find(storedName);
    if (found == loaded.end()) {
        const auto member = fst::findEmbeddedGrammar(storedName);
        if (!member) {
            throw std::invalid_argument("no test grammar " + std::string(storedName));
        }
        found = loaded.emplace(std::string(storedName), fst::load_gz(*member)).first;
    }
    return *found->second;
}

} // namespace textnorm::testing
