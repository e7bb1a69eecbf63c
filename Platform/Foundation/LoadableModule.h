#pragma once

#include <string>

namespace platform {

// A back end built as a module of its own is opened only when first used, so programs that never use
// it never map it or the libraries it brings.
struct ModuleEntryPoint {
    // The exported function, or nullptr with `failure` saying why.
    void* symbol = nullptr;
    std::string failure;
};

// Opens `moduleFile` (bound at once, its symbols kept local) and finds `entryPointName` in it. The module
// is never closed: what it makes lives until exit.
ModuleEntryPoint openModuleEntryPoint(const std::string& moduleFile, const char* entryPointName);

// The failure text for a module whose entry point is missing or makes nothing.
std::string moduleEntryPointMissing(const std::string& moduleFile, const char* entryPointName);

} // namespace platform
