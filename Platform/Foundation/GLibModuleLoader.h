#pragma once

#include <string>

namespace platform {

// GLib's module loader (GModule), reached without linking GLib: programs that never map GLib never
// get it. GModule holds a lock of its own while it calls dlopen, and some libraries take that lock from
// their constructors, under the dynamic loader's lock (libsoup 3 asks GModule whether libsoup 2 is
// mapped). A module opened with dlopen directly while a GLib thread loads one of GIO's modules then
// deadlocks: each thread holds the lock the other waits for. Opened through GModule, a module takes
// GModule's lock first, as GLib's own loads do.
class GLibModuleLoader {
public:
    // The loader once GLib is in the process, else nullptr: then no thread can be holding GModule's lock.
    static const GLibModuleLoader* inProcess();

    // Opens `fileName`, found as dlopen called from the program finds it, bound at once with its symbols
    // kept local; nullptr with `failure` saying why.
    void* open(const std::string& fileName, std::string& failure) const;
    // The address of `name` in a module `open` returned, or nullptr.
    void* symbol(void* module, const char* name) const;

private:
    using Open = void* (*)(const char* fileName, int flags);
    using Symbol = int (*)(void* module, const char* name, void** address);
    using Error = const char* (*)();

    GLibModuleLoader(Open opener, Symbol finder, Error reporter)
        : open_(opener), symbol_(finder), error_(reporter) {}

    Open open_;
    Symbol symbol_;
    Error error_;
};

} // namespace platform
