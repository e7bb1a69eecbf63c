/*
 * Runs a program with given arguments, environment and input, and hands back its output, errors
 * and exit status. Three pipes become the child's standard streams, and one poll loop feeds and
 * drains them together, so that neither side can block the other on a full pipe. The child is
 * waited for after both of its output pipes have ended. The environment helpers build what
 * runProcess passes on: variable lines become changes, and the changes are laid over the test
 * program's own environment.
 */
#include "tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "Platform/Foundation/Bundle.h"

extern char** environ;

namespace tamsel::testing {

namespace {

// Both ends close on exec, so the child keeps just the copies made onto its standard streams.
// Otherwise it would hold the write end of its own input and never see that input end.
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        }
        read = ends[0];
        write = ends[1];
    }
};

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end is how posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

std::map<std::string, std::optional<std::string>>
environmentChanges(const std::vector<std::string>& variables) {
    std::map<std::string, std::optional<std::string>> changes;
    for (const std::string& variable : variables) {
        const std::size_t equals = variable.find('=');
        // The first '=' splits, so "A=b=c" sets A to "b=c". A bare "A" sets A to an empty text and
        // does not unset it. After "A=1", a later "A=2" changes nothing.
        changes.try_emplace(variable.substr(0, equals),
                            equals == std::string::npos ? "" : variable.substr(equals + 1));
    }
    return changes;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& changes) {
    // The map gives each name one entry and puts the result in name order, whatever the order in
    // `environ`.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

std::filesystem::path builtProgram(const std::filesystem::path& relativePath) {
    // The path is normalised as text alone, so ".." steps are resolved without looking at the
    // disk.
    return (platform::executablePath().parent_path() / relativePath).lexically_normal();
}

ProcessResult runProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::string& input) {
    // A child that stops reading must not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    std::vector<std::string> argumentTexts{executable.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environmentWith(environment);
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    pid_t child = 0;
    int spawned = ::posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent lets go of the child's ends at once: while it held a write end itself, reading
    // the output would never come to an end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(in.write);
        ::close(out.read);
        ::close(err.read);
        throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
    }

    ProcessResult result;
    std::size_t written = 0;
    int inputEnd = in.write;
    // Without input the child sees the end of its input straight away. With input the pipe must
    // not block, since a child busy writing output may not be reading yet.
    if (input.empty()) {
        ::close(inputEnd);
        inputEnd = -1;
    } else {
        ::fcntl(inputEnd, F_SETFL, O_NONBLOCK);
    }
    std::vector<pollfd> watched;
    for (bool open = true; open;) {
        // poll skips negative descriptors, so a closed stream stays in its place in the list.
        // Rebuilding the list also clears `revents`, and an interrupted poll simply leads to
        // another round.
        watched = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {inputEnd, POLLOUT, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        char buffer[65536];
        for (int index = 0; index < 2; ++index) {
            if (watched[index].fd >= 0 && watched[index].revents != 0) {
                ssize_t count = ::read(watched[index].fd, buffer, sizeof buffer);
                if (count > 0) {
                    (index == 0 ? result.output : result.error)
                        .append(buffer, static_cast<std::size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    ::close(watched[index].fd);
                    (index == 0 ? out.read : err.read) = -1;
                }
            }
        }
        if (inputEnd >= 0 && watched[2].revents != 0) {
            // A pipe may take part of the input: if 65536 of 100000 bytes go in, the next write
            // starts at 65536 with 34464 left.
            ssize_t count = ::write(inputEnd, input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            }
            if (written == input.size() || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(inputEnd);
                inputEnd = -1;
            }
        }
        // The end of both outputs ends the loop, even if the child never read all its input.
        open = out.read >= 0 || err.read >= 0;
    }
    if (inputEnd >= 0) {
        ::close(inputEnd);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; a child ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> nonEmptyLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        // A line of spaces counts as holding something; "a\n\nb" gives "a" and "b".
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace tamsel::testing
