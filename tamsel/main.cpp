#include <cstdio>

#include <fmt/format.h>

#include "Core/Store/ControlSocket.h"
#include "Platform/Foundation/Bundle.h"

// Until the commands arrive, the tool tells which version it is and which data folder it reads.
int main() {
    std::string version = platform::Bundle::main().shortVersion().value_or("dev");
    fmt::print("tamsel {}\ndata folder: {}\n", version,
               tamsel::ControlSocket::supportDirectoryPath().string());
    return 0;
}
