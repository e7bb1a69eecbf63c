#include "Core/Store/Store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "Core/Store/DatabaseMigrator.h"
#include "Core/Store/Migrations.h"

namespace tamsel {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
// The app and the command-line tool are separate processes on one file: a lock the other
// holds (the app switching a new file to write-ahead logging, the tool reading it) is
// waited for, not a failure.
constexpr std::chrono::milliseconds busyTimeout{5000};

[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error) {
    throw platform::FileError(what + " " + path.string() + ": " + std::strerror(error));
}

// The data folder, created private and narrowed to private if it existed wider.
void prepareFolder(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::path parent = directory.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            throwFileError("cannot create folder", parent, error.value());
        }
    }
    if (::mkdir(directory.c_str(), folderMode) != 0 && errno != EEXIST) {
        throwFileError("cannot create folder", directory, errno);
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        throwFileError("cannot read folder", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throwFileError("not a folder:", directory, ENOTDIR);
    }
    if (::chmod(directory.c_str(), folderMode) != 0) {
        throwFileError("cannot restrict folder", directory, errno);
    }
}

// The database file, created owner-only before SQLite opens it (SQLite itself would
// create it world-readable, and its journal files take the file's permissions).
void prepareFile(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
    if (descriptor < 0) {
        throwFileError("cannot open", file, errno);
    }
    int result = ::fchmod(descriptor, fileMode);
    int error = errno;
    ::close(descriptor);
    if (result != 0) {
        throwFileError("cannot restrict", file, error);
    }
}

} // namespace

Store::DurabilityError::DurabilityError(Case value)
    : platform::Error([value] {
          switch (value) {
          case invalidFrameRange:
              return "invalid frame range";
          case invalidSegments:
              return "segments outside the committed frame window";
          case progressMismatch:
              return "stored transcription progress does not match";
          case invalidSavedFrames:
              break;
          }
          return "invalid saved frame counts";
      }()),
      value_(value) {}

Store::Store(const std::filesystem::path& directory) {
    prepareFolder(directory);
    std::filesystem::path file = directory / fileName;
    prepareFile(file);

    DatabaseConfiguration configuration;
    configuration.createIfMissing = true;
    configuration.busyTimeout = busyTimeout;
    configuration.prepareDatabase = [](Database& database) { database.execute("PRAGMA journal_mode = WAL"); };
    auto database = std::make_unique<Database>(file, configuration);

    DatabaseMigrator migrator;
    Migrations::registerAll(migrator);
    migrator.migrate(*database);
    dbQueue_ = std::make_shared<DatabaseQueue>(std::move(database));
}

Store Store::readOnlyAt(const std::filesystem::path& directory) {
    std::filesystem::path file = directory / fileName;
    std::error_code error;
    bool exists = std::filesystem::exists(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throwFileError("cannot read", file, error.value());
    }
    if (!exists) {
        throw ReadOnlyError(ReadOnlyError::noData);
    }

    // Read-only whatever the app left behind, a log full of frames after a crash included
    // (see Database), and never with the create flag: a file that vanished meanwhile is
    // an error, not a new file.
    DatabaseConfiguration configuration;
    configuration.createIfMissing = false;
    configuration.readOnly = true;
    configuration.busyTimeout = busyTimeout;
    configuration.prepareDatabase = [](Database& database) { database.execute("PRAGMA query_only = ON"); };
    Store store(std::make_shared<DatabaseQueue>(std::make_unique<Database>(file, configuration)));

    DatabaseMigrator migrator;
    Migrations::registerAll(migrator);
    std::vector<std::string> known = migrator.identifiers();

    if (!store.read([](Database& database) { return DatabaseMigrator::hasBookkeepingTable(database); })) {
        throw ReadOnlyError(ReadOnlyError::noData);
    }
    std::set<std::string> recorded =
        store.read([](Database& database) { return DatabaseMigrator::appliedIdentifiers(database); });
    for (const std::string& identifier : known) {
        if (!recorded.contains(identifier)) {
            throw ReadOnlyError(ReadOnlyError::needsAppLaunch);
        }
    }
    if (recorded.size() > known.size()) {
        throw ReadOnlyError(ReadOnlyError::olderThanData);
    }
    return store;
}

namespace {

const char* describe(ReadOnlyError::Case value) {
    switch (value) {
    case ReadOnlyError::noData:
        return "No Tamsel Voice data yet. Open Tamsel Voice first.";
    case ReadOnlyError::needsAppLaunch:
        return "Open Tamsel Voice once to finish updating, then try again.";
    case ReadOnlyError::olderThanData:
        break;
    }
    return "This tamsel is older than your Tamsel Voice data. Use the one installed with Tamsel Voice.";
}

} // namespace

ReadOnlyError::ReadOnlyError(Case value) : platform::Error(describe(value)), value_(value) {}

} // namespace tamsel
