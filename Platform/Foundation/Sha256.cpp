/*
 * Computes SHA-256 over a stream. update() compresses whole 64-byte blocks at once and keeps the
 * remainder in pending_; finishHex() feeds the padding through the same path and prints the state.
 * Between calls pending_ holds fewer than 64 bytes, and totalBytes_ counts everything fed, which
 * the padding needs.
 */
#include "Platform/Foundation/Sha256.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Foundation/File.h"

namespace platform {

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// count must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotateRight(std::uint32_t value, int count) {
    return (value >> count) | (value << (32 - count));
}

} // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

// Mixes exactly 64 readable bytes into state_; all sums wrap modulo 2^32, as the algorithm
// requires.
void Sha256::compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> words;
    // Words are big-endian whatever the machine's byte order: 61 62 63 80 becomes 0x61626380.
    for (std::size_t index = 0; index < 16; ++index) {
        const std::uint8_t* bytes = block + 4 * index;
        words[index] = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                       (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    }
    // Each further word depends on those 2, 7, 15 and 16 places back, so they must be filled in
    // ascending order.
    for (std::size_t index = 16; index < 64; ++index) {
        const std::uint32_t low = words[index - 15];
        const std::uint32_t high = words[index - 2];
        const std::uint32_t s0 = rotateRight(low, 7) ^ rotateRight(low, 18) ^ (low >> 3);
        const std::uint32_t s1 = rotateRight(high, 17) ^ rotateRight(high, 19) ^ (high >> 10);
        words[index] = words[index - 16] + s0 + words[index - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (std::size_t index = 0; index < 64; ++index) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t first = h + s1 + choice + roundConstants[index] + words[index];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t second = s0 + majority;
        // The shift runs from h down to a so that each variable is copied before it is
        // overwritten; e needs the old d, and a comes last.
        h = g;
        g = f;
        f = e;
        e = d + first;
        d = c;
        c = b;
        b = a;
        a = first + second;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::update(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    totalBytes_ += left;
    if (pendingBytes_ > 0) {
        // Tops up a block begun earlier: with 60 bytes pending and 10 new ones, 4 complete it and
        // 6 go on to the code below.
        const std::size_t taken = std::min(left, pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, data, taken);
        pendingBytes_ += taken;
        data += taken;
        left -= taken;
        if (pendingBytes_ < pending_.size()) {
            return;
        }
        compress(pending_.data());
        pendingBytes_ = 0;
    }
    // Full blocks are hashed where they lie in the caller's bytes, without passing through
    // pending_.
    for (; left >= 64; data += 64, left -= 64) {
        compress(data);
    }
    std::memcpy(pending_.data(), data, left);
    pendingBytes_ = left;
}

std::string Sha256::finishHex() {
    // Taken before the padding is fed, because update() adds the padding to totalBytes_ too.
    const std::uint64_t bits = totalBytes_ * 8;
    std::string padding(1, '\x80');
    // The marker byte, zeros and 8 length bytes must end on a block boundary. With 3 bytes
    // pending, 52 zeros give 3 + 1 + 52 + 8 = 64; with 60 pending the length no longer fits, and
    // 59 zeros fill a second block to 128.
    padding.append((pendingBytes_ < 56 ? 55 : 119) - pendingBytes_, '\0');
    // The length in bits goes in big-endian, highest byte first.
    for (int shift = 56; shift >= 0; shift -= 8) {
        padding.push_back(static_cast<char>((bits >> shift) & 0xff));
    }
    update(padding);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const std::uint32_t word : state_) {
        // Highest four bits first, so leading zeros are kept and each word gives eight digits.
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex.push_back(digits[(word >> shift) & 0xf]);
        }
    }
    return hex;
}

std::string Sha256::ofFile(const std::filesystem::path& file) {
    File handle = File::openForReading(file);
    Sha256 hash;
    std::vector<char> buffer(1 << 20);
    // Memory use stays at the one 1 MiB buffer however large the file is; a read of 0 bytes marks
    // its end.
    while (true) {
        const std::size_t count = handle.read(buffer.data(), buffer.size());
        if (count == 0) {
            break;
        }
        hash.update(std::string_view(buffer.data(), count));
    }
    return hash.finishHex();
}

} // namespace platform
