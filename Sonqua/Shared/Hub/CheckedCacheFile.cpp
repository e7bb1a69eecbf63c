#include "Sonqua/Shared/Hub/CheckedCacheFile.h"

#include <exception>

#include "Platform/Foundation/UUID.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// A folder of its own beside the destination: the fetched file keeps its name there, so that a loader
// that names a file by its name names it right, and moving it in stays on the same file system.
class IncomingFolder {
public:
    explicit IncomingFolder(const fs::path& destination)
        : folder_(destination.parent_path() / ("." + destination.filename().string() + "." +
                                               platform::UUID::random().uuidString() + ".incoming")) {
        HubFiles::createDirectory(folder_);
    }
    ~IncomingFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    IncomingFolder(const IncomingFolder&) = delete;
    IncomingFolder& operator=(const IncomingFolder&) = delete;

    fs::path file(const fs::path& destination) const { return folder_ / destination.filename(); }

private:
    fs::path folder_;
};

} // namespace

fs::path CheckedCacheFile::ensure(const fs::path& destination, const Check& check, const Fetch& fetch,
                                  const Rejected& rejected) {
    if (HubFiles::exists(destination)) {
        try {
            check(destination);
            return destination;
        } catch (...) {
            if (rejected) {
                rejected(localizedDescription(std::current_exception()));
            }
        }
        HubFiles::remove(destination);
    }
    const IncomingFolder folder(destination);
    const fs::path incoming = folder.file(destination);
    fetch(incoming);
    check(incoming);
    HubFiles::rename(incoming, destination);
    return destination;
}

} // namespace sonqua
