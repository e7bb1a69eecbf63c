#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Log/ModuleLogHost.h"

namespace platform {

// The accessibility trees over AT-SPI (AtSpi/), whose client library lives in a module of its own,
// opened on the first call, from any thread: libatspi brings GObject and libffi, which the app would
// otherwise map and relocate at every start, before its first window, although it reads no tree until
// later. The module is never closed. When it cannot be opened, both answer nullptr, and the reason is
// logged once.
class AtSpiModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit AtSpiModule(std::string moduleFile = moduleFileName);
    AtSpiModule(const AtSpiModule&) = delete;
    AtSpiModule& operator=(const AtSpiModule&) = delete;

    // The module's trees and applications; nullptr when the module cannot be opened.
    std::shared_ptr<Accessibility> accessibility();
    std::shared_ptr<RunningApplications> runningApplications();

    // The process's one, behind ModuleAccessibility and ModuleRunningApplications.
    static AtSpiModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_atspi.so";

    // What the module's entry point is handed: the program's log, and the switch of the session's
    // accessibility, which lives in the GLib desktop module and which connecting turns on.
    struct Host {
        ModuleLogHost log;
        void (*switchOnAccessibility)() = nullptr;
    };
    // What the entry point fills in.
    struct BackEnd {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<RunningApplications> runningApplications;
    };
    // The C function the module exports: false when it cannot make the back end.
    using EntryPoint = bool (*)(const Host* host, BackEnd* backEnd);
    static constexpr const char* entryPointName = "tamsel_atspi_back_end";

private:
    const BackEnd& opened();

    const std::string moduleFile_;
    std::once_flag opened_;
    BackEnd backEnd_;
};

} // namespace platform
