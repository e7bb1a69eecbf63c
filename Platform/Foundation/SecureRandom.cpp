/*
 * Draws 64-bit random values in two ways: straight from the kernel on each call, or from a
 * per-thread generator that the first way seeds. As each thread owns its generator, drawing needs
 * no lock.
 */
#include "Platform/Foundation/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

std::uint64_t secureRandomUInt64() {
    unsigned char bytes[sizeof(std::uint64_t)];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all eight are there.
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

std::uint64_t systemRandomUInt64() {
    // The initializer runs at a thread's first draw; if seeding throws, the generator stays
    // uninitialized and the next call tries again.
    thread_local std::mt19937_64 generator{[] {
        // The seed sequence takes 32-bit words: 256 bits of seed in eight of them.
        std::uint32_t words[8];
        for (std::size_t i = 0; i < 8; i += 2) {
            const std::uint64_t value = secureRandomUInt64();
            words[i] = static_cast<std::uint32_t>(value);
            words[i + 1] = static_cast<std::uint32_t>(value >> 32);
        }
        std::seed_seq seed(std::begin(words), std::end(words));
        return std::mt19937_64(seed);
    }()};
    return generator();
}

} // namespace platform
