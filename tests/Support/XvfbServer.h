#pragma once

#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tamsel::testing {

// A private X server for one test: Xvfb on a free display number drawn far above the ones other servers
// take, with the test's extra arguments (for example "-extension", "XTEST" to leave XTest out). While it
// lives, DISPLAY points at it; the destructor stops it and restores DISPLAY.
class XvfbServer {
public:
    // Starts the server and waits until it accepts clients. Null when it cannot start, with the reason
    // in `whyNot`; `missingProgram` tells that the Xvfb program itself is not there.
    static std::unique_ptr<XvfbServer> start(const std::vector<std::string>& arguments, std::string& whyNot,
                                             bool& missingProgram);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":" and the display number.
    const std::string& display() const { return display_; }
    // Ends the server at once, as a crash would. Its display number stays taken until this object goes,
    // so that what connects there meanwhile finds no server, as after a crash, and not another test's.
    void kill();
    // What the server wrote so far, for failure messages.
    std::string log() const;

private:
    XvfbServer() = default;
    // Starts Xvfb on `display`; false, with the reason, when it does not come up there.
    bool launch(const std::string& display, const std::vector<std::string>& arguments, std::string& whyNot,
                bool& missingProgram);

    TemporaryDirectory directory_;
    ScopedEnvironment environment_;
    pid_t process_ = -1;
    std::string display_;
    // The socket that keeps a killed server's display number taken, or -1.
    int heldAddress_ = -1;
};

} // namespace tamsel::testing
