#include "Platform/Foundation/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

std::uint64_t secureRandomUInt64() {
    unsigned char bytes[sizeof(std::uint64_t)];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t read = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(std::string("The system's random source failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(read);
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace platform
