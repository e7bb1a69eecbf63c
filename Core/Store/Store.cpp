#include "Core/Store/Store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/DatabaseMigrator.h"
#include "Core/Store/Migrations.h"
#include "Core/Store/NotesEnhancement.h"
#include "Core/Store/StoreOpenError.h"
#include "Core/Store/TranscriptionProgress.h"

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

// The data folder, created private and narrowed to private if it existed wider. Only access for
// others is taken away: a folder its owner made read-only stays read-only, and is refused.
void prepareFolder(const std::filesystem::path& directory, const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path parent = directory.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            throwFileError("cannot create folder", parent, error.value());
        }
    }
    if (::mkdir(directory.c_str(), folderMode) != 0 && errno != EEXIST) {
        if (errno == EACCES || errno == EROFS) {
            throw StoreOpenError(StoreOpenError::readOnly, file);
        }
        throwFileError("cannot create folder", directory, errno);
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        throwFileError("cannot read folder", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throwFileError("not a folder:", directory, ENOTDIR);
    }
    // The write-ahead log and its index are created beside the file.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw StoreOpenError(StoreOpenError::readOnly, file);
    }
    const mode_t permissions = status.st_mode & 07777;
    if ((permissions & ~folderMode) != 0 && ::chmod(directory.c_str(), permissions & folderMode) != 0) {
        throwFileError("cannot restrict folder", directory, errno);
    }
}

// The database file, created owner-only before SQLite opens it (SQLite itself would
// create it world-readable, and its journal files take the file's permissions).
void prepareFile(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
    if (descriptor < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM) {
            throw StoreOpenError(StoreOpenError::readOnly, file);
        }
        throwFileError("cannot open", file, errno);
    }
    int result = ::fchmod(descriptor, fileMode);
    int error = errno;
    ::close(descriptor);
    if (result != 0) {
        throwFileError("cannot restrict", file, error);
    }
}

std::uint32_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        value = value << 8 | bytes[index];
    }
    return value;
}

// Refuses a file that is no SQLite database, or one shorter than its own header says, before SQLite
// writes anything to it (switching the journal mode rewrites the header). An empty file is a new store.
void refuseDamagedFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throwFileError("cannot open", file, errno);
    }
    struct stat status {};
    unsigned char header[100];
    const bool statted = ::fstat(descriptor, &status) == 0;
    const ssize_t length = statted && status.st_size > 0 ? ::pread(descriptor, header, sizeof header, 0) : 0;
    const int error = errno;
    ::close(descriptor);
    if (!statted || length < 0) {
        throwFileError("cannot read", file, error);
    }
    if (status.st_size == 0) {
        return;
    }
    static constexpr char magic[] = "SQLite format 3";
    if (length < static_cast<ssize_t>(sizeof header) || std::memcmp(header, magic, sizeof magic) != 0) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
    // The page size is a power of two from 512 to 65536, where 65536 is written as 1.
    std::uint32_t pageSize = bigEndian(header + 16, 2);
    pageSize = pageSize == 1 ? 65536 : pageSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
    // The page count is to be trusted when the version it was written by is the file's last change.
    const std::uint32_t pageCount = bigEndian(header + 28, 4);
    const bool countValid = bigEndian(header + 92, 4) == bigEndian(header + 24, 4);
    if (countValid &&
        static_cast<std::uintmax_t>(status.st_size) < static_cast<std::uintmax_t>(pageCount) * pageSize) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
}

bool isDamage(const DatabaseError& error) {
    return error.resultCode() == SQLITE_NOTADB || error.resultCode() == SQLITE_CORRUPT;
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
    std::filesystem::path file = directory / fileName;
    prepareFolder(directory, file);
    prepareFile(file);
    refuseDamagedFile(file);

    DatabaseConfiguration configuration;
    configuration.createIfMissing = true;
    configuration.busyTimeout = busyTimeout;
    configuration.prepareDatabase = [](Database& database) { database.execute("PRAGMA journal_mode = WAL"); };
    try {
        auto database = std::make_unique<Database>(file, configuration);
        DatabaseMigrator migrator;
        Migrations::registerAll(migrator);
        // A newer app's schema is not this build's to run on, as the command-line tool also refuses it.
        const std::vector<std::string> known = migrator.identifiers();
        for (const std::string& identifier : DatabaseMigrator::appliedIdentifiers(*database)) {
            if (std::ranges::find(known, identifier) == known.end()) {
                throw StoreOpenError(StoreOpenError::newerThanApp, file);
            }
        }
        migrator.migrate(*database);
        dbQueue_ = std::make_shared<DatabaseQueue>(std::move(database));
    } catch (const DatabaseError& error) {
        if (isDamage(error)) {
            throw StoreOpenError(StoreOpenError::damaged, file);
        }
        throw;
    }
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

// ---- Transcription progress ---------------------------------------------------------

void Store::captureGaps(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t fromFrame,
                        std::int64_t throughFrame, std::string_view reason) const {
    TranscriptionProgress(*dbQueue_).captureGaps(meetingID, channel, fromFrame, throughFrame, reason);
}

std::vector<Meeting::CaptureGap> Store::gaps(const platform::UUID& meetingID, Segment::Channel channel,
                                             std::int64_t fromFrame, std::int64_t throughFrame) const {
    return TranscriptionProgress(*dbQueue_).gaps(meetingID, channel, fromFrame, throughFrame);
}

void Store::setCaptureError(std::string_view error, const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).setCaptureError(error, meetingID);
}

void Store::setSavedFrames(const platform::UUID& meetingID, std::int64_t you, std::int64_t others,
                           const platform::Date& endedAt, const std::optional<std::string>& error,
                           const std::optional<std::string>& captureError) const {
    TranscriptionProgress(*dbQueue_).setSavedFrames(meetingID, you, others, endedAt, error, captureError);
}

void Store::setTranscriptionError(const std::optional<std::string>& error, const platform::UUID& meetingID,
                                  const std::optional<platform::Date>& interruptedAt) const {
    TranscriptionProgress(*dbQueue_).setTranscriptionError(error, meetingID, interruptedAt);
}

std::optional<Meeting> Store::pendingTranscription(const std::optional<platform::UUID>& after) const {
    return TranscriptionProgress(*dbQueue_).pendingTranscription(after);
}

void Store::retryTranscription(const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).retryTranscription(meetingID);
}

void Store::commitSegments(const std::vector<Segment>& segments, const platform::UUID& meetingID,
                           Segment::Channel channel, std::int64_t fromFrame,
                           std::int64_t throughFrame) const {
    TranscriptionProgress(*dbQueue_).commitSegments(segments, meetingID, channel, fromFrame, throughFrame);
}

void Store::commitSegments(const std::vector<Segment>& segments, Segment::Channel channel,
                           std::int64_t throughMs) const {
    TranscriptionProgress(*dbQueue_).commitSegments(segments, channel, throughMs);
}

void Store::replaceSpeakerTurns(const std::vector<SpeakerTurn>& turns,
                                const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).replaceSpeakerTurns(turns, meetingID);
}

bool Store::finishTranscription(const platform::UUID& meetingID) const {
    return TranscriptionProgress(*dbQueue_).finishTranscription(meetingID);
}

std::vector<Meeting> Store::meetingsLackingSpeakerTurns() const {
    return TranscriptionProgress(*dbQueue_).meetingsLackingSpeakerTurns();
}

// ---- Notes enhancement --------------------------------------------------------------

bool Store::markEnhancementPending(const platform::UUID& meetingID, std::int64_t notesRevision) const {
    return NotesEnhancement(*dbQueue_).markPending(meetingID, notesRevision);
}

Store::EnhancementWriteOutcome Store::completeEnhancement(std::string_view markdown,
                                                          const std::optional<std::string>& title,
                                                          const platform::UUID& meetingID,
                                                          std::int64_t notesRevision) const {
    return NotesEnhancement(*dbQueue_).complete(markdown, title, meetingID, notesRevision);
}

void Store::failEnhancement(const MeetingNotes::EnhancementFailure& failure, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    NotesEnhancement(*dbQueue_).fail(failure, meetingID, notesRevision);
}

void Store::failEnhancement(std::string_view reason, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    NotesEnhancement(*dbQueue_).fail(reason, meetingID, notesRevision);
}

void Store::failInterruptedEnhancements() const {
    NotesEnhancement(*dbQueue_).failInterrupted();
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
