#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Core/Store/DatabaseQueue.h"
#include "Platform/Foundation/Error.h"

namespace tamsel {

// The one gateway to the store file "tamsel.sqlite" in the data folder. It owns one
// serial connection, and every operation runs on it as one read or one write
// transaction; operations interleave only between whole operations.
//
// The app opens it read-write (creating the folder and the file and migrating the
// schema); the command-line tool opens it read-only, never creating or writing
// anything, and refuses a file whose migrations differ from this build's.
class Store final {
public:
    static constexpr std::string_view fileName = "tamsel.sqlite";

    // Broken rules of the transcription-progress writes.
    class DurabilityError : public platform::Error {
    public:
        enum class Case {
            // A start frame below 0 or an end frame below the start.
            invalidFrameRange,
            // Segments outside the meeting, channel and frame window being committed.
            invalidSegments,
            // The stored progress is not where the commit starts, or the meeting is gone.
            progressMismatch,
            // A negative frame count, or a meeting not in a state or position to take it.
            invalidSavedFrames,
        };
        using enum Case;

        explicit DurabilityError(Case value);
        Case value() const { return value_; }

    private:
        Case value_;
    };

    // Opens or creates the store in `directory` for the app: the folder is created if
    // missing and narrowed to owner-only access (0700) each time, the file is created
    // owner-only (0600), the journal is write-ahead, and every migration not yet
    // applied runs. Throws platform::FileError or the database's error.
    explicit Store(const std::filesystem::path& directory);

    // Opens the existing store in `directory` without writing: no folder or file is
    // created, the connection is query-only, and no migration runs. Throws
    // ReadOnlyError when there is no data or its migrations differ from this build's,
    // or the database's error.
    static Store readOnlyAt(const std::filesystem::path& directory);

    Store(Store&&) noexcept = default;
    Store& operator=(Store&&) noexcept = default;

    template <typename Body> std::invoke_result_t<Body&, Database&> read(Body&& body) const {
        return dbQueue_->read(std::forward<Body>(body));
    }

    template <typename Body> std::invoke_result_t<Body&, Database&> write(Body&& body) const {
        return dbQueue_->write(std::forward<Body>(body));
    }

    DatabaseQueue& dbQueue() const { return *dbQueue_; }

private:
    explicit Store(std::unique_ptr<DatabaseQueue> dbQueue) : dbQueue_(std::move(dbQueue)) {}

    std::unique_ptr<DatabaseQueue> dbQueue_;
};

} // namespace tamsel
