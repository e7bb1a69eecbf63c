/*
 * Looks for a file in the folders the dynamic loader searches for the running program, in the
 * loader's order, and returns the first regular file of that name. A name with a slash skips the
 * search and comes back without a check that it exists.
 */
#include "Platform/Foundation/ProgramLibraryPath.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <system_error>

namespace platform {

std::optional<std::filesystem::path> findOnProgramLibraryPath(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) {
        return std::filesystem::path(fileName);
    }
    // The loader lists the folders it would search for the program itself, its run path expanded.
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program == nullptr || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<Dl_serinfo, decltype(&std::free)> folders(
        static_cast<Dl_serinfo*>(std::malloc(size.dls_size)), &std::free);
    if (!folders) {
        return std::nullopt;
    }
    *folders = size;
    // The size query runs again on the buffer itself, because the list query needs dls_size and
    // dls_cnt set there.
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, folders.get()) != 0 ||
        ::dlinfo(program, RTLD_DI_SERINFO, folders.get()) != 0) {
        return std::nullopt;
    }
    for (unsigned index = 0; index < folders->dls_cnt; ++index) {
        std::filesystem::path candidate =
            std::filesystem::path(folders->dls_serpath[index].dls_name) / fileName;
        // With an error code, a missing or unreadable folder counts as no match instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace platform
