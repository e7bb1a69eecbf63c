// `TamselVoice`: the desktop app.
#include "TamselVoice/App/TamselVoiceApp.h"

int main(int argc, char** argv) {
    return tamsel::app::TamselVoiceApp::main(argc, argv);
}
