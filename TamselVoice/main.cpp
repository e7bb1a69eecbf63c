// `TamselVoice`: the desktop app. Its windows are not built yet; it names its version and data folder.
#include <iostream>

#include "Core/Store/ControlSocket.h"
#include "Platform/Foundation/Bundle.h"

int main() {
    const std::string version = platform::Bundle::main().shortVersion().value_or("dev");
    std::cout << "Tamsel Voice " << version << '\n'
              << "Data folder: " << tamsel::ControlSocket::supportDirectoryPath().string() << '\n';
    return 0;
}
