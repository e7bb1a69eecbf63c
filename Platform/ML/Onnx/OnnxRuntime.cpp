/*
 * Loads the ONNX Runtime shared library while the program runs, so a missing or unsuitable library
 * becomes a stored message rather than a failed start. An attempt walks the candidate places in
 * order, checks the reported version and copies the needed function pointers from the runtime's
 * table into an Api. Publishing that Api through an atomic pointer is the last step of a load and
 * marks the runtime as available. The environment is made later, at the first request for it, and
 * needs a successful load first. Attempts and the failure text share one mutex, and statuses
 * returned by the runtime are turned into text or exceptions here.
 */
#include "Platform/ML/Onnx/OnnxRuntime.h"

#include <dlfcn.h>

#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Log/Logger.h"

namespace platform::onnx {

namespace {

const Logger& logger() {
    static const Logger instance("com.tamselvoice", "model-runtime");
    return instance;
}

// Reads the entry at `index` of the runtime's table into `entry`.
template <class Entry> void take(Entry& entry, const void* const* table, std::size_t index) {
    // The cast gives an untyped slot the signature of the field it fills. The compiler can't check
    // that the two agree, so the index alone decides whether later calls are sound.
    entry = reinterpret_cast<Entry>(const_cast<void*>(table[index]));
}

// Treats the runtime's table as a flat array of pointers and picks entries by position, counted
// from 0. A wrong number still compiles, but calls through that field would then reach another
// function with the wrong arguments. The caller checks the version first, because reading a slot
// past the end of an older, shorter table is undefined.
std::unique_ptr<Api> entriesOf(const void* table) {
    const auto* slots = static_cast<const void* const*>(table);
    auto api = std::make_unique<Api>();
    take(api->getErrorCode, slots, 1);
    take(api->getErrorMessage, slots, 2);
    take(api->createEnv, slots, 3);
    take(api->createSession, slots, 7);
    take(api->createSessionFromArray, slots, 8);
    take(api->run, slots, 9);
    take(api->createSessionOptions, slots, 10);
    take(api->setSessionExecutionMode, slots, 13);
    take(api->disableCpuMemArena, slots, 19);
    take(api->setSessionLogSeverityLevel, slots, 22);
    take(api->setSessionGraphOptimizationLevel, slots, 23);
    take(api->setIntraOpNumThreads, slots, 24);
    take(api->setInterOpNumThreads, slots, 25);
    take(api->sessionGetInputCount, slots, 30);
    take(api->sessionGetOutputCount, slots, 31);
    take(api->sessionGetInputTypeInfo, slots, 33);
    take(api->sessionGetOutputTypeInfo, slots, 34);
    take(api->sessionGetInputName, slots, 36);
    take(api->sessionGetOutputName, slots, 37);
    take(api->createTensorWithDataAsOrtValue, slots, 49);
    take(api->isTensor, slots, 50);
    take(api->getTensorMutableData, slots, 51);
    take(api->castTypeInfoToTensorInfo, slots, 55);
    take(api->getOnnxTypeFromTypeInfo, slots, 56);
    take(api->getTensorElementType, slots, 60);
    take(api->getDimensionsCount, slots, 61);
    take(api->getDimensions, slots, 62);
    take(api->getTensorTypeAndShape, slots, 65);
    take(api->createCpuMemoryInfo, slots, 69);
    take(api->allocatorFree, slots, 76);
    take(api->getAllocatorWithDefaultOptions, slots, 78);
    take(api->releaseEnv, slots, 92);
    take(api->releaseStatus, slots, 93);
    take(api->releaseMemoryInfo, slots, 94);
    take(api->releaseSession, slots, 95);
    take(api->releaseValue, slots, 96);
    take(api->releaseTypeInfo, slots, 98);
    take(api->releaseTensorInfo, slots, 99);
    take(api->releaseSessionOptions, slots, 100);
    take(api->addSessionConfigEntry, slots, 130);
    return api;
}

// Whether a version text ("1.30.0") is of a release whose table has the entries of our version.
bool offersOurEntries(const std::string& version) {
    // For "1.30.0" the first parse gives 1 and stops at the dot, and the second gives 30 and stops
    // at the next dot; what follows the minor number is ignored. Numbers are compared as integers,
    // since as text "1.9" would sort after "1.30".
    int major = 0;
    int minor = 0;
    const char* end = version.data() + version.size();
    auto [afterMajor, majorError] = std::from_chars(version.data(), end, major);
    if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') {
        return false;
    }
    auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, minor);
    // Another major version is refused even if its minor number is high enough: "2.40.0" fails
    // here.
    return minorError == std::errc() && major == 1 && minor >= static_cast<int>(Api::version);
}

std::string howToInstall() {
    return fmt::format(
        "Run scripts/install-deps to fetch it (it is the {} of the npm package onnxruntime-node "
        "1.30.0), or set {} to the library's path.",
        OnnxRuntime::libraryFileName, OnnxRuntime::libraryVariable);
}

// "at /opt/app/lib/libonnxruntime.so.1, then along the system's library path", so that one who installed
// the library elsewhere sees where it has to be.
std::string placesLookedAt(const std::vector<std::string>& candidates) {
    std::string places;
    for (const std::string& candidate : candidates) {
        places += places.empty() ? "" : ", then ";
        // Follows dlopen's own rule: a name with a slash is opened as a path, one without is
        // searched for by the system.
        places += candidate.find('/') != std::string::npos ? "at " + candidate : "along the system's library path";
    }
    return places.empty() ? "nowhere" : places;
}

} // namespace

std::vector<std::string> OnnxRuntime::candidates(bool* explicitChoice) {
    // A library named in the environment is the sole candidate, so a mistake there is reported
    // instead of being hidden by a copy found elsewhere.
    if (auto chosen = Environment::get(libraryVariable)) {
        *explicitChoice = true;
        return {*chosen};
    }
    *explicitChoice = false;
    std::vector<std::string> found;
    const std::filesystem::path program = executablePath();
    if (!program.empty()) {
        // For a program at /opt/app/bin/tool this gives the library's file name under
        // /opt/app/lib.
        found.push_back((program.parent_path().parent_path() / "lib" / libraryFileName).string());
    }
    // The bare name comes last, so a library shipped beside the program wins over one the system
    // finds.
    found.emplace_back(libraryFileName);
    return found;
}

OnnxRuntime& OnnxRuntime::shared() {
    // Never destroyed: sessions of models that live until exit use it.
    static OnnxRuntime* const runtime = new OnnxRuntime();
    // Each call tries again until a load succeeds, with the candidates worked out afresh, so a
    // library installed while the process runs can be picked up. The instance is returned even
    // after a failed attempt; environment() then throws the stored reason.
    if (!runtime->available()) {
        bool explicitChoice = false;
        const std::vector<std::string> places = candidates(&explicitChoice);
        runtime->tryOpening(places, explicitChoice);
    }
    return *runtime;
}

std::unique_ptr<OnnxRuntime> OnnxRuntime::open(const std::vector<std::string>& candidates,
                                               bool explicitChoice) {
    // A separate instance with its own state, returned whether or not the load worked.
    std::unique_ptr<OnnxRuntime> runtime(new OnnxRuntime());
    runtime->tryOpening(candidates, explicitChoice);
    return runtime;
}

std::string OnnxRuntime::failure() const {
    // Returns a copy made under the lock, because an attempt on another thread may be rewriting
    // the text.
    std::lock_guard lock(attemptMutex_);
    return failure_;
}

void OnnxRuntime::tryOpening(const std::vector<std::string>& candidates, bool explicitChoice) {
    std::lock_guard lock(attemptMutex_);
    // Repeated under the lock: of two threads that both found the runtime unavailable, the second
    // finds it loaded and leaves it alone.
    if (available()) {
        return;
    }
    std::string reason = "no place to look for it";
    void* library = nullptr;
    std::string openedFrom;
    for (const std::string& candidate : candidates) {
        // A path that does not exist is only the first place looked at; the system's search explains best.
        std::error_code error;
        const bool isPath = candidate.find('/') != std::string::npos;
        // Skipping leaves the reason as it was, so the message keeps what the loader said about a
        // place really tried. An explicit path is passed to dlopen even when absent, to get the
        // loader's own explanation. The error_code overload keeps a failing file check from
        // throwing; it counts as absent.
        if (isPath && !explicitChoice && !std::filesystem::exists(candidate, error)) {
            continue;
        }
        // RTLD_NOW makes unresolved symbols fail here rather than at a first call during a
        // prediction, and RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
        // loaded later.
        library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            openedFrom = candidate;
            break;
        }
        const char* message = ::dlerror();
        reason = message != nullptr ? message : candidate;
    }
    if (library == nullptr) {
        failure_ = explicitChoice
                       ? fmt::format("ONNX Runtime could not be loaded from {}={}: {}. {}", libraryVariable,
                                     candidates.empty() ? "" : candidates.front(), reason, howToInstall())
                       : fmt::format("ONNX Runtime ({}) is not installed: {}. It was looked for {}. {}",
                                     libraryFileName, reason, placesLookedAt(candidates), howToInstall());
        return;
    }
    // A library that is not the runtime is closed again, so that the next attempt opens the file anew
    // rather than finding the same one still loaded.
    auto getApiBase = reinterpret_cast<GetApiBase>(::dlsym(library, "OrtGetApiBase"));
    // Null covers both a library without the symbol and one whose function returns nothing.
    const ApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    if (base == nullptr) {
        ::dlclose(library);
        failure_ = fmt::format("{} is not ONNX Runtime: it has no OrtGetApiBase. {}", openedFrom, howToInstall());
        return;
    }
    const char* reported = base->getVersionString();
    const std::string version = reported != nullptr ? reported : "";
    // The table is requested only once the version text has passed. A refused version and a
    // runtime that returns no table end in the same message.
    const void* table = offersOurEntries(version) ? base->getApi(Api::version) : nullptr;
    if (table == nullptr) {
        ::dlclose(library);
        failure_ = fmt::format("ONNX Runtime {} at {} is too old: version 1.{} or later is needed. {}", version,
                               openedFrom, Api::version, howToInstall());
        return;
    }
    // Never closed from here on: the sessions made from it live as long as their models.
    version_ = version;
    // The version and entries are filled in before the release store below, so a thread that reads
    // the pointer with acquire ordering also sees them complete. Storing the pointer earlier would
    // let it call through unfilled entries.
    entries_ = entriesOf(table);
    failure_.clear();
    api_.store(entries_.get(), std::memory_order_release);
    logger().info("ONNX Runtime {} loaded from {}", log::pub(version_), log::pub(openedFrom));
}

Env* OnnxRuntime::environment() {
    if (!available()) {
        throw RuntimeFailure(failure());
    }
    // Runs once for this instance, with other threads waiting for the result. Unlike a failed
    // load, a failure reported here is kept, and later calls throw the same message without trying
    // again.
    std::call_once(environmentMade_, [this] {
        // Errors only: the runtime's warnings (initializers it drops, say) are for a model's maker, and
        // every failure comes back to us as a status anyway.
        Status* status = api().createEnv(LoggingLevel::error, "tamsel", &environment_);
        environmentFailure_ = takeMessage(status);
        if (environmentFailure_.empty() && environment_ == nullptr) {
            environmentFailure_ = "the runtime made no environment";
        }
    });
    if (!environmentFailure_.empty()) {
        throw RuntimeFailure(fmt::format("ONNX Runtime could not start: {}", environmentFailure_));
    }
    return environment_;
}

// Consumes the status: it is released here and must not be used afterwards. Null means success and
// gives an empty string.
std::string OnnxRuntime::takeMessage(Status* status) const {
    if (status == nullptr) {
        return {};
    }
    const char* message = api().getErrorMessage(status);
    // Copied before the release below, since the message belongs to the status. An empty message
    // gets a substitute, so that an empty result can stand for success alone, as environment()
    // relies on.
    std::string text = message != nullptr && *message != '\0' ? message : "unknown failure";
    api().releaseStatus(status);
    return text;
}

// Takes over the status as well, so callers can wrap a runtime call directly; it is released
// before the exception leaves.
void OnnxRuntime::check(Status* status, const char* what) const {
    if (status != nullptr) {
        throw RuntimeFailure(fmt::format("{}: {}", what, takeMessage(status)));
    }
}

} // namespace platform::onnx
