#pragma once

#include <array>
#include <filesystem>

#include "Core/Model/Segment.h"
#include "Platform/Foundation/UUID.h"

namespace platform {
class Logger;
}

namespace tamsel {

class Store;

// Replaces the WAV recordings of finished meetings, channel by channel, with AAC in an m4a at the same
// path. The steps keep a complete file behind the stored audio URL at every moment: the m4a reaches the
// disk before the store names it, the store is changed only while it still names the WAV, and the WAV
// goes last. A pass finishes or undoes a swap an earlier one left half done. No state of its own; runs
// on the caller's thread, and the caller never overlaps two passes.
class Compression {
public:
    // Recordings longer than this are left as WAV.
    static constexpr double maximumSeconds = 3600;

    // Compresses every qualifying channel of every ready or failed meeting, one after the other. Never
    // throws: failures are logged, and the channel is tried again on the next pass. A channel whose
    // files do not lie inside `dataFolder` (links resolved) is logged and left alone.
    static void run(const Store& store, const std::filesystem::path& dataFolder);

    // A channel's two possible files from its audio URL in either form: the WAV's, then the m4a's.
    // Nothing on disk is looked at.
    static std::array<std::filesystem::path, 2> audioFiles(const std::filesystem::path& audioURL);

    // One channel of a meeting as a pass read it: compresses its WAV and points the store at the m4a,
    // or settles a WAV left beside its stored m4a. The caller has checked where the files lie. Throws
    // what a step throws.
    static void compress(const std::filesystem::path& audioURL, Segment::Channel channel,
                         const platform::UUID& meetingID, const Store& store);

private:
    static const platform::Logger& log();
    static void compressLogged(const std::filesystem::path& audioURL, Segment::Channel channel,
                               const platform::UUID& meetingID, const Store& store,
                               const std::filesystem::path& dataFolder);
    static void settleLeftoverWAV(const std::filesystem::path& m4a, Segment::Channel channel,
                                  const platform::UUID& meetingID, const Store& store);
    // Forces the file, and its folder (which holds its name), to stable storage. Throws
    // platform::FileError.
    static void flushToDisk(const std::filesystem::path& file);
    static void flushFolder(const std::filesystem::path& file);
    static void removeFile(const std::filesystem::path& file);
};

} // namespace tamsel
