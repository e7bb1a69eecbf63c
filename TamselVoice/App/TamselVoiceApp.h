#pragma once

namespace tamsel::app {

// The desktop app's process: one Qt application whose event loop is the main queue, the desktop's back
// ends installed process-wide, one running copy per user, and the launch. Returns the exit status: 0
// after a quit (or when a running copy took over), 1 when the store cannot be opened.
struct TamselVoiceApp {
    static int main(int argc, char** argv);
};

} // namespace tamsel::app
