/*
 * Turns one `tamsel` command line into text on the output stream and an exit status. runCommand
 * passes the words to dispatchCommand, which takes the first as the command and gives the rest to
 * its handler. The handlers that read the store first pull their options out of the word list,
 * then refuse leftovers that look like options, and open the store only once the words are
 * accepted. Failures travel as CommandFailure exceptions, not as return values, so a handler here
 * that returns has succeeded.
 */
#include "tamsel/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "Core/Cloud/AskSearch.h"
#include "Core/Model/Ask.h"
#include "Core/Store/Store.h"
#include "Platform/Text/Graphemes.h"
#include "tamsel/DictationCommands.h"
#include "tamsel/MCPServer.h"
#include "tamsel/StoreFailure.h"

namespace tamsel::cli {

namespace {

// One space goes between words, so `search budget plan` and `search "budget plan"` ask for the
// same query.
std::string joinedWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

std::string unknownOption(const std::string& word) {
    return "Unknown option " + word + ". Run `tamsel help`.";
}

// The number of results `--limit` asks for, within the bounds the MCP tools publish: a list of none
// is no request, and more than the most a list holds would come back silently shorter than asked.
std::int64_t listLimit(const std::optional<std::string>& value) {
    // Without --limit this is Library::defaultLimit, which goes through the same bounds check.
    const std::int64_t limit = whole(value, "--limit");
    if (limit < Library::minimumLimit || limit > Library::maximumLimit) {
        fail(fmt::format("--limit needs a whole number from {} to {}.", Library::minimumLimit,
                         Library::maximumLimit),
             ExitStatus::usage);
    }
    return limit;
}

// Opens the store and writes what `read` gives from it; the library's refusals and read failures
// become the command's message and status.
template <typename Read> int printFromLibrary(const Startup& startup, std::ostream& output, Read read) {
    const Library library = openLibrary(startup.dataDirectory);
    try {
        // The read finishes before the insertion starts, so a read that throws leaves nothing of
        // the answer on the output.
        output << read(library);
    } catch (const std::exception& error) {
        // Always throws, so the success below means the read went through. A failed write does not
        // show here: it marks the stream, which runCommand checks. CommandFailure does not derive
        // from std::exception and would pass this catch unchanged.
        report(error);
    }
    return ExitStatus::success;
}

// The query of the remaining words, refused when no word of it can be searched for.
std::string searchQuery(const std::vector<std::string>& words) {
    std::string query = joinedWords(words);
    if (Ask::keywords(query).empty()) {
        fail(std::string(Library::noStopwordsMessage), ExitStatus::usage);
    }
    return query;
}

// Options may stand anywhere among the words: `budget --title Q3 plan` gives the title "Q3" and
// the query "budget plan". They have to be taken out before rejectOptions, which refuses any word
// left with a leading dash.
int search(const Startup& startup, std::vector<std::string>& words, std::ostream& output) {
    std::optional<std::string> after = day(flag("--after", words), "--after");
    std::optional<std::string> before = day(flag("--before", words), "--before");
    std::optional<std::string> title = flag("--title", words);
    rejectOptions(words);
    if (words.empty()) {
        fail("Search needs words to look for.", ExitStatus::usage);
    }
    AskSearch request{searchQuery(words), after, before, title};
    return printFromLibrary(startup, output,
                            [&](const Library& library) { return library.searchMeetings(request); });
}

int meetings(const Startup& startup, std::vector<std::string>& words, std::ostream& output) {
    std::optional<std::string> limit = flag("--limit", words);
    std::optional<std::string> after = day(flag("--after", words), "--after");
    std::optional<std::string> before = day(flag("--before", words), "--before");
    rejectExtra(words);
    std::int64_t count = listLimit(limit);
    return printFromLibrary(
        startup, output, [&](const Library& library) { return library.listMeetings(count, after, before); });
}

int dictations(const Startup& startup, std::vector<std::string>& words, std::ostream& output) {
    std::optional<std::string> limit = flag("--limit", words);
    std::optional<std::string> since = day(flag("--since", words), "--since");
    rejectOptions(words);
    std::int64_t count = listLimit(limit);
    std::optional<std::string> query;
    if (!words.empty()) {
        // Without words the query stays empty and the list is not narrowed by one; words that hold
        // nothing to search for are refused instead.
        query = searchQuery(words);
    }
    return printFromLibrary(
        startup, output, [&](const Library& library) { return library.listDictations(count, query, since); });
}

int meeting(const Startup& startup, std::vector<std::string>& words, std::ostream& output) {
    std::optional<std::string> from = flag("--from", words);
    std::optional<std::string> to = flag("--to", words);
    rejectOptions(words);
    try {
        // Called only for its check, with the result dropped: a bad time is refused before the
        // store is opened. getMeeting gets the same two texts again.
        Library::range(from, to);
    } catch (const std::exception& error) {
        report(error);
    }
    std::optional<platform::UUID> id;
    if (words.size() == 1) {
        // A malformed id is a usage error (status 1), unlike a request the library answers with
        // notFound (status 2). With no word at all, id stays empty and getMeeting is called
        // without one.
        id = platform::UUID::fromString(words.front());
        if (!id) {
            fail("Not a meeting id: " + words.front() + ".", ExitStatus::usage);
        }
    } else if (words.size() > 1) {
        fail("Meeting takes one id.", ExitStatus::usage);
    }
    return printFromLibrary(startup, output, [&](const Library& library) {
        return library.getMeeting(id, 0, std::nullopt, from, to);
    });
}

} // namespace

// Descriptions start in the 48th column; synopses too long for it put theirs on the
// next line.
const std::string help =
    "usage: tamsel <command>\n"
    "\n"
    "  search <words\u2026> [--after YYYY-MM-DD] [--before YYYY-MM-DD] [--title <text>]\n"
    "                                               find moments across your meetings\n"
    "  meetings [--limit N] [--after YYYY-MM-DD] [--before YYYY-MM-DD]\n"
    "                                               list meetings, newest first\n"
    "  meeting [<id>] [--from <time>] [--to <time>] one meeting as markdown, or just that span\n"
    "                                               of the call (seconds, m:ss, or h:mm:ss)\n"
    "  dictations [<words\u2026>] [--limit N] [--since YYYY-MM-DD]\n"
    "                                               recent dictations, or those with these words\n"
    "  dictation toggle | start | stop              toggle, start or stop a dictation in the running app\n"
    "  mcp                                          run the MCP server on stdin and stdout\n"
    "  help | -h | --help                           this text\n"
    "\n"
    "Reads your Tamsel Voice data on this computer. Sends nothing anywhere.";

namespace {

int dispatchCommand(const Startup& startup, std::vector<std::string> arguments, std::ostream& output) {
    if (arguments.empty()) {
        // A missing command ends as a failure carrying the help text, while `help` itself writes
        // to the output and succeeds.
        fail(help, ExitStatus::usage);
    }
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());

    if (command == "help" || command == "-h" || command == "--help") {
        output << help << "\nData: " << startup.dataDirectory.lexically_normal().string() << "\n";
        return ExitStatus::success;
    }
    if (command == "--version") {
        rejectExtra(arguments);
        output << startup.version << "\n";
        return ExitStatus::success;
    }
    if (command == "dictation") {
        return sendDictationCommand(startup, arguments);
    }
    if (command == "mcp") {
        rejectExtra(arguments);
        // Sends out what the stream still buffers before the server takes over stdout.
        output.flush();
        MCPServer::run(startup.dataDirectory, startup.version);
        return ExitStatus::success;
    }
    if (command == "search") {
        return search(startup, arguments, output);
    }
    if (command == "meetings") {
        return meetings(startup, arguments, output);
    }
    if (command == "dictations") {
        return dictations(startup, arguments, output);
    }
    if (command == "meeting") {
        return meeting(startup, arguments, output);
    }
    fail("Unknown command " + command + ". Run `tamsel help`.", ExitStatus::usage);
}

} // namespace

int runCommand(const Startup& startup, std::vector<std::string> arguments, std::ostream& output) {
    const int status = dispatchCommand(startup, std::move(arguments), output);
    // Short output can sit in the buffer until now, so a full disk may show up only at this flush.
    // Testing the stream afterwards also catches earlier failed writes, and the run then ends with
    // status 4 instead of 0.
    output.flush();
    if (!output) {
        // The stream keeps no error of its own; the failed write left it in errno.
        const int error = errno;
        fail(std::string("Can't write the output: ") + (error != 0 ? std::strerror(error) : "unknown error") +
                 ".",
             ExitStatus::outputFailed);
    }
    return status;
}

// Takes out the first exact match and the word after it, whatever that word is: `--limit -5` gives
// "-5". `--limit=5` does not match, and a second `--limit` stays behind; the callers' later checks
// refuse both as unknown options.
std::optional<std::string> flag(std::string_view name, std::vector<std::string>& words) {
    auto found = std::find(words.begin(), words.end(), name);
    if (found == words.end()) {
        return std::nullopt;
    }
    if (found + 1 == words.end()) {
        fail(std::string(name) + " needs a value.", ExitStatus::usage);
    }
    // Copied first, because the erase removes the word and invalidates the iterator.
    std::string value = *(found + 1);
    words.erase(found, found + 2);
    return value;
}

void rejectExtra(const std::vector<std::string>& words) {
    if (words.empty()) {
        return;
    }
    const std::string& word = words.front();
    if (word.starts_with("-")) {
        fail(unknownOption(word), ExitStatus::usage);
    }
    fail("Unexpected argument " + word + ". Run `tamsel help`.", ExitStatus::usage);
}

// Looks at every word and lets plain ones through, where rejectExtra refuses any word at all.
void rejectOptions(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.starts_with("-")) {
            fail(unknownOption(word), ExitStatus::usage);
        }
    }
}

std::optional<std::string> day(const std::optional<std::string>& value, std::string_view name) {
    // The length test holds whatever startOfLocalDay accepts: a day with one-digit month and day
    // has 8 characters and is refused. A missing value passes through as missing.
    if (value && (platform::graphemeCount(*value) != 10 || !Ask::startOfLocalDay(*value))) {
        fail(std::string(name) + " needs a YYYY-MM-DD day.", ExitStatus::usage);
    }
    return value;
}

std::int64_t whole(const std::optional<std::string>& value, std::string_view name) {
    if (!value) {
        return Library::defaultLimit;
    }
    std::string_view digits = *value;
    // from_chars takes a minus sign but no plus sign.
    if (digits.starts_with('+')) {
        // "+5" is read as 5. "+-5" would become "-5" and parse, so it is emptied here and refused
        // below.
        digits.remove_prefix(1);
        if (digits.starts_with('-')) {
            digits = {};
        }
    }
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character it can't use: "12x" yields 12 with end at the x, so
    // end must be compared too. A number too large for 64 bits comes back as an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        fail(std::string(name) + " needs a whole number.", ExitStatus::usage);
    }
    return number;
}

void report(const std::exception& error) {
    // A LibraryError is a refusal and keeps its own text, with status 2 for notFound and 1
    // otherwise. Any other exception counts as a failed read, status 3.
    if (const auto* refused = dynamic_cast<const LibraryError*>(&error)) {
        fail(refused->what(),
             refused->value() == LibraryError::notFound ? ExitStatus::notFound : ExitStatus::usage);
    }
    fail(StoreFailure::readingFailed(error), ExitStatus::unreadable);
}

Library openLibrary(const std::filesystem::path& dataDirectory) {
    try {
        return Library(Store::readOnlyAt(dataDirectory), Library::spellingAnswersFile());
    } catch (const ReadOnlyError& error) {
        // Handlers are tried in order, so this one stands before the general one: its message is
        // shown as it is, without the prefix added below.
        fail(error.what(), ExitStatus::unreadable);
    } catch (const std::exception& error) {
        fail(std::string("Can't read the Tamsel Voice store: ") + error.what(), ExitStatus::unreadable);
    }
}

} // namespace tamsel::cli
