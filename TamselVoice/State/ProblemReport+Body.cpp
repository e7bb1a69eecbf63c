// The report's text: its body within the size limit, the mail link, the recent log and the machine lines.
#include <exception>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"
#include "TamselVoice/State/ProblemReport.h"

namespace tamsel::app {
namespace {

// Puts newlines between the lines and none after the last. A `from` at the end of the list gives
// an empty string, which is how the body looks once its whole log has been dropped.
std::string joinedReportLines(const std::vector<std::string>& lines, std::size_t from) {
    std::string joined;
    for (std::size_t index = from; index < lines.size(); ++index) {
        if (index > from) {
            joined += '\n';
        }
        joined += lines[index];
    }
    return joined;
}

} // namespace

// Only log lines are ever dropped. A long header or indicator text is kept whole, so the result
// can exceed bodyLimit even with no log left.
std::string ProblemReport::body(const std::vector<std::string>& header, const std::string& indicator,
                                std::vector<std::string> log) {
    const std::string fixed = "\n\n\u2014 Describe what happened above this line. Nothing you dictated or "
                              "recorded is included. \u2014\n\n" +
                              joinedReportLines(header, 0) + "\n\n" + indicator + "\n\nRecent log:\n";
    // Index of the oldest log line still included. If only the newest two of three lines fit, it
    // ends at 1; the bound in the loop ends the search when no line is left to drop.
    std::size_t first = 0;
    std::string built = fixed + joinedReportLines(log, first);
    // Counted in user-perceived characters; the oldest line goes first.
    while (first < log.size() && platform::graphemeCount(built) > bodyLimit) {
        ++first;
        built = fixed + joinedReportLines(log, first);
    }
    return built;
}

std::string ProblemReport::mailLink(const std::string& address, const std::string& body) {
    std::string encodedSubject;
    // Only spaces are escaped, so the subject must hold no other character with a meaning in a
    // URL, such as '&', '#' or '%'. A '+' would not do for the space, as mail links do not read it
    // as one.
    for (char character : subject) {
        encodedSubject += character == ' ' ? std::string("%20") : std::string(1, character);
    }
    // Letters and digits stay as they are too: the unreserved characters of URLs.
    return "mailto:" + address + "?subject=" + encodedSubject +
           "&body=" + platform::percentEncoded(body, "-._~");
}

std::vector<std::string> ProblemReport::recentLog(const platform::LogStore& store, platform::Date now,
                                                  int processID) {
    std::vector<platform::LogEntry> entries;
    try {
        entries = store.entries(now.addingSeconds(-logSeconds), std::string("com.tamselvoice"));
    } catch (const std::exception& error) {
        // A failed read becomes an ordinary log line, so the report can still be made and says why
        // its log is missing.
        return {std::string("Log unavailable: ") + error.what()};
    }
    // The log file also holds earlier runs and the command-line tool's entries.
    static const platform::DateFormatter time("HH:mm:ss", "en_US_POSIX");
    std::vector<std::string> lines;
    for (const platform::LogEntry& entry : entries) {
        if (entry.processID == processID) {
            lines.push_back(time.string(entry.date) + " " + entry.category + " " + entry.message);
        }
    }
    // The cut follows the process filter; the other way round, entries of other processes could
    // use up the limit and push out this one's.
    if (lines.size() > logLineLimit) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(logLineLimit));
    }
    return lines;
}

// The list has three entries whatever is known: a missing version shows as "?" and a missing
// processor as an empty line, so each line keeps its place.
std::vector<std::string> ProblemReport::machineLines() {
    const platform::Bundle& bundle = platform::Bundle::main();
    const sonqua::SystemInfo::Host host = sonqua::SystemInfo::currentHost();
    return {"Tamsel Voice " + bundle.shortVersion().value_or("?") + " (" +
                bundle.buildVersion().value_or("?") + ")",
            host.operatingSystemVersion, host.cpuBrand.value_or("")};
}

} // namespace tamsel::app
