#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/Onnx/OnnxApi.h"

namespace platform::onnx {

// ONNX Runtime's shared library, opened with dlopen on first use, and the one environment a process
// has (the runtime hands a second one back as the first, so the choice of threading is made once).
// When the library cannot be opened, every use fails with one text that says what is missing and how to
// install it; nothing else happens. A failed open leaves nothing loaded, and the process's runtime is
// opened again at its next use, so that a runtime installed while the program runs is found.
class OnnxRuntime {
public:
    static constexpr const char* libraryFileName = "libonnxruntime.so.1";
    static constexpr const char* libraryVariable = "TAMSEL_ONNXRUNTIME";

    // The process's runtime, opened on the first call from any thread and again at every call until it
    // opens: from TAMSEL_ONNXRUNTIME when set (and only from there), otherwise beside the program (lib/
    // next to its folder), then along the system's library path.
    static OnnxRuntime& shared();
    // A runtime opened from the first of `candidates` that loads (a path, or a bare name the system
    // looks up); `explicitChoice` says the candidates came from TAMSEL_ONNXRUNTIME.
    static std::unique_ptr<OnnxRuntime> open(const std::vector<std::string>& candidates, bool explicitChoice);
    // Where shared() looks, in order, and whether the list came from the variable.
    static std::vector<std::string> candidates(bool* explicitChoice);

    // Opens the library from the first of `candidates` that loads, unless this runtime is open already; a
    // failure says why and leaves nothing of it loaded, so that a later try opens the file afresh.
    void tryOpening(const std::vector<std::string>& candidates, bool explicitChoice);

    OnnxRuntime(const OnnxRuntime&) = delete;
    OnnxRuntime& operator=(const OnnxRuntime&) = delete;

    bool available() const { return api_.load(std::memory_order_acquire) != nullptr; }
    // Why the runtime is unavailable, in words for the user; empty once it is available.
    std::string failure() const;
    // "1.30.0"; only when available().
    const std::string& version() const { return version_; }
    // The entries; only when available().
    const Api& api() const { return *api_.load(std::memory_order_acquire); }
    // The process-wide environment, made on first use. Throws RuntimeFailure.
    Env* environment();

    // The runtime's own message of `status`, which this releases; empty for success (a null status).
    std::string takeMessage(Status* status) const;
    // Throws RuntimeFailure with "<what>: <message>" when `status` is a failure.
    void check(Status* status, const char* what) const;

private:
    OnnxRuntime() = default;

    // Guards the attempts and `failure_`; the entries, once there, stay for the process.
    mutable std::mutex attemptMutex_;
    std::unique_ptr<Api> entries_;
    std::atomic<const Api*> api_ = nullptr;
    std::string failure_;
    std::string version_;
    std::once_flag environmentMade_;
    Env* environment_ = nullptr;
    std::string environmentFailure_;
};

// A call into the runtime that failed, with the runtime's message; the back end turns it into a
// ModelError that names the bundle.
class RuntimeFailure : public Error {
public:
    using Error::Error;
};

} // namespace platform::onnx
