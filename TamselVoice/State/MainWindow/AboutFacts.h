#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"

namespace tamsel::app {

// What the about page says, free of any toolkit.
struct AboutFacts {
    struct Row {
        std::string job;
        std::string detail;
    };
    struct Group {
        std::string symbol;
        std::string title;
        std::string note;
        std::vector<Row> rows;
    };

    // "Version " + the short version (or "?") + " (" + the build number (or "?") + ")".
    static std::string version(const std::optional<std::string>& shortVersion,
                               const std::optional<std::string>& buildVersion);
    // The running program's, worked out once per process.
    static const std::string& mainVersion();

    // Which work stays on this computer, and which goes through the cloud service.
    static const std::vector<Group>& groups();
    // The line under the speech recognition row once the recognizer is ready: why the full-precision
    // setting's graphs could not be had, while the int8 model runs; none otherwise.
    static std::optional<std::string> speechRecognitionNote(const SpeechReadiness& readiness);
    static const std::string& credits();
    // The models the Linux model set downloads, their makers and licences, as CC-BY-4.0 asks of
    // whoever runs Parakeet's weights.
    static const std::string& modelCredits();

    // "Last checked " and how long ago the last update check was.
    static std::string lastChecked(const platform::Date& check, const platform::Date& now);

    // The licence texts installed with the program's data beside the bundle's folder
    // (<prefix>/share/TamselVoice/Acknowledgements.txt for <prefix>/bin); none when not there.
    static std::optional<std::filesystem::path>
    acknowledgements(const std::filesystem::path& bundleDirectory);
};

} // namespace tamsel::app
