/*
 * Reads the on-screen elements of another process from the accessibility bus and returns them as a
 * flat, depth-first list. The public call forks a child, which walks the tree, packs the result
 * into one string and writes it to a pipe; the parent collects the bytes until the pipe closes and
 * unpacks them. Packing and unpacking must agree on field order and count. A stuck reader, a
 * failed pipe or fork and a process not found on the bus give the same empty list, so callers
 * can't tell them apart.
 */
#include "tests/EndToEnd/ShownElements.h"

#include <atspi/atspi.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tamsel::testing {
namespace {

// A reader that takes longer is stuck (a lock another thread held when it was forked) and is ended.
constexpr std::chrono::seconds readerPatience{20};

// Large trees (lists of thousands of rows) are cut off rather than walked for minutes.
constexpr int maxElements = 4000;
// Windows are walked at depth 0, so an element at depth 40 is still recorded and its children are
// not.
constexpr int maxDepth = 40;

// Takes ownership of the string: it is copied first and then freed, so the caller must not use the
// pointer again. Null becomes an empty string.
std::string takeText(gchar* text) {
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

// The element's text contents, else its name.
std::string elementText(AtspiAccessible* element) {
    // Shared by several calls here and in the functions below, so it is cleared after each: GLib
    // expects a null error going into a call.
    GError* error = nullptr;
    if (AtspiText* text = atspi_accessible_get_text_iface(element)) {
        // The range 0 to -1 asks for the whole text.
        std::string contents = takeText(atspi_text_get_text(text, 0, -1, &error));
        g_clear_error(&error);
        g_object_unref(text);
        if (!contents.empty()) {
            return contents;
        }
    }
    std::string name = takeText(atspi_accessible_get_name(element, &error));
    g_clear_error(&error);
    return name;
}

// An element whose states can't be read counts as not having the state, so a vanished one is
// treated as hidden.
bool hasState(AtspiAccessible* element, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(element);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) {
        g_object_unref(states);
    }
    return has;
}

void collect(AtspiAccessible* element, int depth, std::vector<ShownElement>& found, int& visited) {
    // A hidden element ends the walk for its whole subtree. The counter rises before the checks,
    // so hidden and textless elements use up the limit too: with 4000, the 4001st visit returns at
    // once.
    if (++visited > maxElements || depth > maxDepth || !hasState(element, ATSPI_STATE_SHOWING)) {
        return;
    }
    GError* error = nullptr;
    ShownElement shown;
    shown.text = elementText(element);
    // An element without text is left out, but its children are still walked, since plain
    // containers hold the labels.
    if (!shown.text.empty()) {
        shown.role = takeText(atspi_accessible_get_role_name(element, &error));
        g_clear_error(&error);
        shown.enabled = hasState(element, ATSPI_STATE_ENABLED);
        if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
            // If the extents can't be read, the element is still recorded, with position and size
            // left at 0.
            if (AtspiRect* extents =
                    atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                shown.x = extents->x;
                shown.y = extents->y;
                shown.width = extents->width;
                shown.height = extents->height;
                g_free(extents);
            }
            g_clear_error(&error);
            g_object_unref(component);
        }
        // Added before the children are visited, which makes the order parent first.
        found.push_back(std::move(shown));
    }
    const gint children = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, index, &error);
        g_clear_error(&error);
        if (child) {
            collect(child, depth + 1, found, visited);
            g_object_unref(child);
        }
    }
}

// What the tree shows, read by this process from a fresh connection; only ever called in a child.
std::vector<ShownElement> readShownElements(pid_t process) {
    std::vector<ShownElement> found;
    // atspi_init returns 0 on success and 1 when already initialised; both are usable.
    if (atspi_init() > 1) {
        return found;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) {
        return found;
    }
    GError* error = nullptr;
    const gint applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint index = 0; index < applications; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application) {
            continue;
        }
        const guint owner = atspi_accessible_get_process_id(application, &error);
        // The error is checked before the id is compared, because the returned number means
        // nothing after a failed call.
        const bool ours = error == nullptr && static_cast<pid_t>(owner) == process;
        g_clear_error(&error);
        if (ours) {
            // The application element itself is not "showing"; its windows are.
            int visited = 0;
            // The search goes on after a match, so several application entries of one process are
            // all gathered, each with its own visit count.
            const gint windows = atspi_accessible_get_child_count(application, &error);
            g_clear_error(&error);
            for (gint window = 0; window < windows; ++window) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(application, window, &error);
                g_clear_error(&error);
                if (child) {
                    collect(child, 0, found, visited);
                    g_object_unref(child);
                }
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

// The elements as the child passes them on: fields split by a unit separator, elements ended by a
// record separator, so that texts may hold any other character.
constexpr char fieldEnd = '\x1f';
constexpr char elementEnd = '\x1e';

// A button "OK" at 10,20 sized 80 by 30 becomes OK, push button, 1, 10, 20, 80, 30, with a field
// end after each value, the last included, and then an element end. Ending fields rather than
// separating them keeps an empty role countable.
std::string encoded(const std::vector<ShownElement>& elements) {
    std::string bytes;
    for (const ShownElement& element : elements) {
        for (const std::string& field :
             {element.text, element.role, std::string(element.enabled ? "1" : "0"), std::to_string(element.x),
              std::to_string(element.y), std::to_string(element.width), std::to_string(element.height)}) {
            bytes += field;
            bytes += fieldEnd;
        }
        bytes += elementEnd;
    }
    return bytes;
}

// Reverses the encoding. Bytes after the last element end are ignored, and an element without
// exactly seven fields, as when a text itself holds a separator, empties the whole result.
std::vector<ShownElement> decoded(const std::string& bytes) {
    std::vector<ShownElement> elements;
    std::size_t start = 0;
    for (std::size_t end = bytes.find(elementEnd); end != std::string::npos;
         start = end + 1, end = bytes.find(elementEnd, start)) {
        std::vector<std::string> fields;
        // The bound on the element's end keeps the search from running on into the next element's
        // fields.
        for (std::size_t from = start, to = bytes.find(fieldEnd, from); to != std::string::npos && to < end;
             from = to + 1, to = bytes.find(fieldEnd, from)) {
            fields.push_back(bytes.substr(from, to - from));
        }
        if (fields.size() != 7) {
            return {};
        }
        elements.push_back({fields[0], fields[1], fields[2] == "1", std::stoi(fields[3]),
                            std::stoi(fields[4]), std::stoi(fields[5]), std::stoi(fields[6])});
    }
    return elements;
}

} // namespace

std::vector<ShownElement> shownElements(pid_t process) {
    // libatspi connects once for the whole process, to the accessibility bus of the session it first
    // meets, and cannot start over; each test runs a desktop of its own, so every read is made by a
    // child that connects afresh to the session bus of now.
    int pipe[2];
    // Close-on-exec keeps the write end out of programs started meanwhile by other threads; a copy
    // held there would delay the end of file the parent waits for.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(pipe[0]);
        const std::string bytes = encoded(readShownElements(process));
        std::size_t written = 0;
        // A pipe may take fewer bytes than offered, so writing resumes where the last call
        // stopped.
        while (written < bytes.size()) {
            const ssize_t wrote = ::write(pipe[1], bytes.data() + written, bytes.size() - written);
            if (wrote <= 0) {
                break;
            }
            written += static_cast<std::size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    if (reader < 0) {
        ::close(pipe[0]);
        return {};
    }
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + readerPatience;
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{pipe[0], POLLIN, 0};
        // Waits at most 100 ms at a time, so the deadline is checked even while the child sends
        // nothing.
        if (::poll(&descriptor, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        // Zero means the child has exited: the parent closed its own write end above, without
        // which this would never come. The pipe is drained before the child is waited for, as a
        // child with more output than the pipe holds would otherwise block forever.
        if (got <= 0) {
            finished = true;
        } else {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipe[0]);
    if (!finished) {
        ::kill(reader, SIGKILL);
    }
    // Reaps the child, killed or not, so that no zombie is left behind.
    int status = 0;
    ::waitpid(reader, &status, 0);
    // After a timeout the bytes received so far are dropped, so a partial tree is not mistaken for
    // a full one.
    return finished ? decoded(bytes) : std::vector<ShownElement>{};
}

// Makes a fresh read on each call, so it can be polled until a text appears. The match is exact
// and case-sensitive; of two elements with the same text, the one earlier in the walk is returned.
std::optional<ShownElement> shownElement(pid_t process, const std::string& text) {
    for (ShownElement& element : shownElements(process)) {
        if (element.text == text) {
            return std::move(element);
        }
    }
    return std::nullopt;
}

} // namespace tamsel::testing
