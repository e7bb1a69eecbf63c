#include "Platform/Desktop/Entries/DesktopApplications.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace platform {
namespace {

// Key files are a few kilobytes; a larger one is not read.
constexpr size_t kLargestKeyFile = 1 << 20;

// The folders of a colon-separated XDG list, `fallback` when the variable is unset or empty.
std::vector<std::filesystem::path> xdgFolderList(const std::string& variable, const std::string& fallback) {
    std::string list = Environment::nonEmpty(variable).value_or(fallback);
    std::vector<std::filesystem::path> folders;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(':', begin);
        std::string folder = list.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // Relative entries are invalid in these lists and are ignored.
        if (!folder.empty() && folder.front() == '/') {
            folders.emplace_back(folder);
        }
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return folders;
}

std::string desktopFileId(const std::filesystem::path& relative) {
    std::string id = relative.string();
    id.resize(id.size() - std::string_view(".desktop").size());
    for (char& c : id) {
        if (c == '/') {
            c = '-';
        }
    }
    return id;
}

// Calls `visit(entry)` for each installed entry in folder order, skipping ids an earlier folder had,
// until it returns true.
template <typename Visit> std::optional<DesktopEntry> findDesktopEntry(Visit visit) {
    std::set<std::string> seen;
    for (const std::filesystem::path& folder : DesktopApplications::folders()) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        std::vector<std::filesystem::path> files;
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(error)) {
                files.push_back(it->path());
            }
        }
        // Directory order is arbitrary; sorting makes "the first entry" the same on every machine.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            std::string id = desktopFileId(file.lexically_relative(folder));
            if (!seen.insert(id).second) {
                continue;
            }
            std::string text;
            try {
                text = readFile(file, kLargestKeyFile);
            } catch (const Error&) {
                continue;
            }
            std::optional<DesktopEntry> entry = parseDesktopEntry(text);
            if (!entry) {
                continue;
            }
            entry->fileId = std::move(id);
            entry->path = file;
            if (visit(*entry)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::filesystem::path> DesktopApplications::folders() {
    std::vector<std::filesystem::path> result{StandardDirectories::applicationSupport() / "applications"};
    for (const std::filesystem::path& folder :
         xdgFolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        result.push_back(folder / "applications");
    }
    return result;
}

std::vector<std::filesystem::path> DesktopApplications::mimeAppsLists() {
    std::vector<std::filesystem::path> result{StandardDirectories::config() / "mimeapps.list"};
    for (const std::filesystem::path& folder : xdgFolderList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        result.push_back(folder / "mimeapps.list");
    }
    for (const std::filesystem::path& folder : folders()) {
        result.push_back(folder / "mimeapps.list");
    }
    return result;
}

std::optional<DesktopEntry> DesktopApplications::withIdentifier(std::string_view identifier) {
    std::string wanted = lowercasedASCII(identifier);
    return findDesktopEntry([&](const DesktopEntry& entry) {
        return lowercasedASCII(entry.fileId) == wanted ||
               (!entry.startupWMClass.empty() && lowercasedASCII(entry.startupWMClass) == wanted);
    });
}

std::optional<DesktopEntry> DesktopApplications::named(std::string_view name) {
    return findDesktopEntry([&](const DesktopEntry& entry) { return entry.name == name; });
}

std::optional<DesktopEntry> DesktopApplications::schemeHandler(std::string_view scheme) {
    std::string key = "x-scheme-handler/" + lowercasedASCII(scheme);
    for (const std::filesystem::path& list : mimeAppsLists()) {
        std::string text;
        try {
            text = readFile(list, kLargestKeyFile);
        } catch (const Error&) {
            continue;
        }
        std::optional<std::string> value = keyFileValue(text, "Default Applications", key);
        if (!value) {
            continue;
        }
        size_t begin = 0;
        while (begin < value->size()) {
            size_t end = value->find(';', begin);
            std::string id = value->substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            begin = end == std::string::npos ? value->size() : end + 1;
            if (id.size() > std::string_view(".desktop").size() && id.ends_with(".desktop")) {
                id.resize(id.size() - std::string_view(".desktop").size());
            }
            if (id.empty()) {
                continue;
            }
            std::optional<DesktopEntry> entry =
                findDesktopEntry([&](const DesktopEntry& candidate) { return candidate.fileId == id; });
            if (entry) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

} // namespace platform
