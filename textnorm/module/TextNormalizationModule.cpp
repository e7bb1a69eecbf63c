/*
 * Opens the grammar module once and keeps a copy of its function table for the life of the
 * process. The first caller of functions() does the work while concurrent callers wait, and every
 * later call returns the same outcome, so a failed opening is not retried.
 */
#include "textnorm/module/TextNormalizationModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace textnorm {

TextNormalizationModule::TextNormalizationModule(std::string moduleFile)
    : moduleFile_(std::move(moduleFile)) {}

TextNormalizationModule& TextNormalizationModule::shared() {
    // Never destroyed: a caller may still normalize while the program exits.
    static TextNormalizationModule* const module = new TextNormalizationModule();
    return *module;
}

const TextNormalizationModule::Functions* TextNormalizationModule::functions() {
    std::call_once(opened_, [this] {
        // Never closed: the strings it hands out are released through it.
        platform::ModuleEntryPoint found = platform::openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            // The entry point fills a local table, so functions_ changes only after it has
            // reported success.
            Functions filled{};
            if (reinterpret_cast<EntryPoint>(found.symbol)(&filled)) {
                functions_ = filled;
                available_ = true;
            } else {
                failure = platform::moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            platform::Logger("com.tamselvoice", "textnorm")
                .error("text normalization unavailable: {}", platform::log::pub(failure));
        }
    });
    // Reading available_ without a lock is sound because call_once orders its writes before this
    // line in every thread.
    return available_ ? &functions_ : nullptr;
}

} // namespace textnorm
