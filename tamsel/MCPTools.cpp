/*
 * Publishes the tool table and turns a named call into a job that can run later. Small readers
 * take a pointer to one argument, where null means missing, and either return a checked value or
 * throw `InvalidParams`. `tool` runs the readers it needs and then captures the results by value,
 * so the library is touched only when the caller invokes the job. The table and the branches of
 * `tool` are tied together only by their strings: a tool or argument renamed in one has to be
 * renamed in the other.
 */
#include "tamsel/MCPTools.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "Core/Model/Ask.h"
#include "Platform/Text/Graphemes.h"

namespace tamsel::cli {

namespace {

using nlohmann::json;

// Shared by every tool in the table, so a tool that changes something would need its own set.
json annotations() {
    return json{{"readOnlyHint", true},
                {"destructiveHint", false},
                {"idempotentHint", true},
                {"openWorldHint", false}};
}

// `type` is JSON rather than a string because `from` and `to` publish a list of two type names.
json property(const json& type, const std::string& description) {
    return json{{"type", type}, {"description", description}};
}

// With a maximum this describes a list limit, whose lower bound is `Library::minimumLimit`, the
// same constants `listLimit` enforces. Without one it describes an offset: zero or more, with no
// upper bound.
json boundedInteger(const std::string& description, std::optional<int> maximum) {
    json object = property("integer", description);
    if (maximum) {
        object["minimum"] = Library::minimumLimit;
        object["maximum"] = *maximum;
    } else {
        object["minimum"] = 0;
    }
    return object;
}

json toolObject(const std::string& name, const std::string& title, const std::string& description,
                json properties, std::optional<json> required = std::nullopt) {
    json schema{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    // Without required arguments the key is left out altogether, so each argument of that tool is
    // optional.
    if (required) {
        schema["required"] = std::move(*required);
    }
    return json{{"name", name},
                {"title", title},
                {"description", description},
                {"inputSchema", std::move(schema)},
                {"annotations", annotations()}};
}

// The order of the entries here is the order in which clients receive the tools.
json makeTools() {
    const std::string afterDescription = "Only meetings on or after this day, YYYY-MM-DD.";
    const std::string beforeDescription = "Only meetings on or before this day, YYYY-MM-DD.";
    return json::array({
        toolObject(
            "search_meetings", "Search meetings",
            "Find moments across the user's meetings. Returns passages with the meeting title, date, time, "
            "and id, so a quote can be attributed instead of paraphrased. Matches words in titles, "
            "attendees, transcripts, and notes; every word is matched as a prefix.",
            json{{"query", property("string", "What to look for. At least one word that is not a stopword.")},
                 {"after", property("string", afterDescription)},
                 {"before", property("string", beforeDescription)},
                 {"title", property("string", "Only meetings whose title contains this text.")}},
            json::array({"query"})),
        toolObject(
            "list_meetings", "List meetings",
            "The user's meetings, newest first: local start time, title, app, duration, attendees, and id. "
            "A meeting still recording or processing is marked. Pass after/before to keep only meetings in "
            "a day range.",
            json{{"after", property("string", afterDescription)},
                 {"before", property("string", beforeDescription)},
                 {"limit", boundedInteger("How many meetings. Defaults to 20.", Library::maximumLimit)}}),
        toolObject(
            "get_meeting", "Get a meeting",
            "One meeting as markdown, the same text the app's Copy writes: title, when, the generated notes "
            "(or the "
            "user's own notes when none were generated), and the transcript with speaker labels. Omit id for "
            "the "
            "most recent meeting. Long meetings arrive in pages; follow the id and offset in the "
            "continuation line. "
            "Pass from/to to read only the part of the call overlapping that span, for instance around the "
            "time a "
            "search result gives. A meeting that is still recording or processing says so, and its "
            "transcript is "
            "partial.",
            json{
                {"id", property("string", "The meeting's UUID. Omit for the most recent meeting.")},
                {"offset", boundedInteger("Character offset to continue from. Defaults to 0.", std::nullopt)},
                {"from",
                 property(json::array({"string", "integer"}),
                          "Start of the span to read: seconds, m:ss, or h:mm:ss, counted from the start of "
                          "the call. Turns overlapping the span come back whole.")},
                {"to", property(json::array({"string", "integer"}),
                                "End of the span, same forms. Omit to read to the end.")}}),
        toolObject(
            "list_dictations", "List dictations",
            "The user's dictations, newest first: when, the app the text was pasted into, how cloud cleanup "
            "ended (not attempted, used, missed, or failed, with its milliseconds), and the text. Pass query "
            "to find the ones containing every word of it, however long ago. When cloud cleanup changed the "
            "engine's words, the engine's own text follows as `raw:`.",
            json{{"query", property("string", "Only dictations containing all of these words. Omit for the "
                                              "most recent.")},
                 {"since", property("string", "Only dictations on or after this day, YYYY-MM-DD.")},
                 {"limit", boundedInteger("How many dictations. Defaults to 20.", Library::maximumLimit)}}),
    });
}

// One member of the arguments object; null when the member is missing (a member
// holding JSON null is present).
const json* member(const json& arguments, const char* name) {
    // Because JSON null counts as present, `"limit": null` does not select the default but is
    // refused by `whole`, and `"after": null` is refused by `text`. The pointer leads into
    // `arguments` and is valid only as long as that object is.
    auto found = arguments.find(name);
    return found == arguments.end() ? nullptr : &*found;
}

[[noreturn]] void notAString(const std::string& name) {
    throw InvalidParams(name + " must be a string.");
}

// Missing gives an empty optional and a wrong type throws, so callers can tell "not given" from
// "given badly". An empty string is a given value.
std::optional<std::string> text(const json* value, const std::string& name) {
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        notAString(name);
    }
    return value->get<std::string>();
}

std::optional<std::string> day(const json* value, const std::string& name) {
    std::optional<std::string> given = text(value, name);
    // Both tests must pass: "2026-3-5" has 8 characters and is refused by the length alone,
    // whatever the date reader makes of it. The parsed day is used only for the check; the text
    // itself is passed on.
    if (given && (platform::graphemeCount(*given) != 10 || !Ask::startOfLocalDay(*given))) {
        throw InvalidParams(name + " must be YYYY-MM-DD.");
    }
    return given;
}

// Accepts any JSON number whose value is whole and fits a signed 64-bit integer, however it is
// written. The result is empty only for a missing argument.
std::optional<std::int64_t> whole(const json* value) {
    if (!value) {
        return std::nullopt;
    }
    const InvalidParams wrong("Whole numbers only.");
    // Must be tested before `is_number_integer`, which is also true for unsigned values and would
    // let a large one through to the signed read.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        // For example 9223372036854775808, one more than the signed maximum, would turn negative
        // in the cast.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw wrong;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    // Numbers with a point or an exponent arrive here: 3.0 gives 3 and 1e3 gives 1000, while 2.5
    // differs from its truncated value and is refused.
    if (value->is_number_float()) {
        double number = value->get<double>();
        // [-2^63, 2^63): exactly the doubles that convert to a signed 64-bit integer.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    // Reached by numbers that are not whole or do not fit, and by every other type: strings,
    // Booleans, null, arrays and objects.
    throw wrong;
}

// How many results "limit" asks for, within the bounds the schema publishes: a list of none is no
// request, and more than the most a list holds would come back silently shorter than asked.
std::int64_t listLimit(const json* value) {
    // The default stands in only for a missing argument and goes through the same bounds check as
    // a given one.
    const std::int64_t limit = whole(value).value_or(Library::defaultLimit);
    if (limit < Library::minimumLimit || limit > Library::maximumLimit) {
        throw InvalidParams(
            fmt::format("limit must be {} to {}.", Library::minimumLimit, Library::maximumLimit));
    }
    return limit;
}

// A Boolean counts as a number that is not whole, as it does for the number readers
// of the protocol's own clients.
std::optional<std::string> position(const json* value, const std::string& name) {
    // Numbers become decimal text, so 90, 90.0 and "90" all reach the library as "90". `whole`
    // gets a non-null pointer here, so it either returns a value or throws; a Boolean makes it
    // throw.
    if (value && (value->is_number() || value->is_boolean())) {
        return std::to_string(*whole(value));
    }
    // Strings such as "1:30" are passed on unread; their form is not checked here.
    return text(value, name);
}

// A missing id stays empty and is handed to the library that way, which the tool's description
// gives the meaning "most recent meeting". A string that does not parse is refused instead of
// being treated as missing.
std::optional<platform::UUID> uuid(const json* value) {
    std::optional<std::string> given = text(value, "id");
    if (!given) {
        return std::nullopt;
    }
    std::optional<platform::UUID> parsed = platform::UUID::fromString(*given);
    if (!parsed) {
        throw InvalidParams("id must be a UUID.");
    }
    return parsed;
}

} // namespace

const nlohmann::json& MCPTools::tools() {
    // Built at the first call and then shared, so the returned reference stays valid for later
    // calls.
    static const json table = makeTools();
    return table;
}

MCPTools::Job MCPTools::tool(const std::string& name, const nlohmann::json& arguments) {
    if (name == "search_meetings") {
        const json* query = member(arguments, "query");
        // A query of the wrong type gets the same message as a missing one, unlike the other
        // arguments, which name the type they expect.
        if (!query || !query->is_string()) {
            throw InvalidParams("search_meetings needs a query.");
        }
        // Braced initialisers are evaluated from left to right, so when several arguments are bad
        // the error names the first in this order.
        AskSearch search{query->get<std::string>(), day(member(arguments, "after"), "after"),
                         day(member(arguments, "before"), "before"),
                         text(member(arguments, "title"), "title")};
        return [search](const Library& library) { return library.searchMeetings(search); };
    }
    if (name == "list_meetings") {
        std::int64_t limit = listLimit(member(arguments, "limit"));
        std::optional<std::string> after = day(member(arguments, "after"), "after");
        std::optional<std::string> before = day(member(arguments, "before"), "before");
        // Captures copies, never pointers into `arguments`, so the job may outlive the request it
        // came from.
        return [=](const Library& library) { return library.listMeetings(limit, after, before); };
    }
    if (name == "get_meeting") {
        std::optional<platform::UUID> id = uuid(member(arguments, "id"));
        // Only wholeness is checked here, not the range; `MeetingPages::page` is where offsets
        // below zero or past the end are refused.
        std::int64_t offset = whole(member(arguments, "offset")).value_or(0);
        std::optional<std::string> from = position(member(arguments, "from"), "from");
        std::optional<std::string> to = position(member(arguments, "to"), "to");
        return [=](const Library& library) {
            return library.getMeeting(id, offset, meetingPageLimit, from, to);
        };
    }
    if (name == "list_dictations") {
        std::int64_t limit = listLimit(member(arguments, "limit"));
        std::optional<std::string> query = text(member(arguments, "query"), "query");
        std::optional<std::string> since = day(member(arguments, "since"), "since");
        return [=](const Library& library) { return library.listDictations(limit, query, since); };
    }
    // An unknown tool is thus reported as invalid parameters, not as an unknown method, because
    // the method `tools/call` itself exists.
    throw InvalidParams("Unknown tool " + name + ".");
}

} // namespace tamsel::cli
