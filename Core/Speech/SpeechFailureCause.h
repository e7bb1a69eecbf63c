#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamsel {

// What stopped the speech model from getting ready, said in the app's words for the one who waits for it:
// the hub refusing the repository (with its HTTP status, and that a later try may work), the computer
// offline (and that the download resumes when the network is back), a full disk (how much the model needs,
// and where), a file that arrived damaged (which, and that it is fetched again), or the model runtime's own
// text of how to install it. Anything else is the error's own description.
struct SpeechFailureCause {
    SpeechFailureCause() = delete;

    // `repository`: the hub repository the model comes from; `modelsFolder`: where it is kept;
    // `modelBytes`: its size in all, 0 where it is not known; `modelName`: how the offline and full-disk
    // texts name it.
    static std::string describe(const std::exception_ptr& error, std::string_view repository,
                                const std::filesystem::path& modelsFolder, std::int64_t modelBytes,
                                std::string_view modelName = "the speech model");
};

} // namespace tamsel
