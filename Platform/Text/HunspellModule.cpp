/*
 * Loads the Hunspell back end on the first request for a dictionary and passes requests on to the
 * function it supplied. open() goes through opened(), whose once-flag makes concurrent first
 * callers wait for a single load attempt. A failed attempt leaves the stored function pointer
 * null, so later requests return nullptr without trying again.
 */
#include "Platform/Text/HunspellModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {

HunspellModule::HunspellModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

HunspellModule& HunspellModule::shared() {
    // Never destroyed: the shared checker's dictionary lives until exit.
    static HunspellModule* const module = new HunspellModule();
    return *module;
}

std::unique_ptr<SpellingDictionary> HunspellModule::open(const std::filesystem::path& affixFile,
                                                         const std::filesystem::path& dictionaryFile) {
    const BackEnd& backEnd = opened();
    if (backEnd.open == nullptr) {
        return nullptr;
    }
    return backEnd.open(affixFile, dictionaryFile);
}

const HunspellModule::BackEnd& HunspellModule::opened() {
    std::call_once(opened_, [this] {
        // Never closed: the dictionaries it reads live as long as their checkers.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            // Filled in locally and copied only when complete, so an entry point that returns
            // false or leaves open null cannot leave backEnd_ partly set.
            BackEnd made;
            if (reinterpret_cast<EntryPoint>(found.symbol)(&made) && made.open != nullptr) {
                backEnd_ = made;
            } else {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "spelling").error("spell checker unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
