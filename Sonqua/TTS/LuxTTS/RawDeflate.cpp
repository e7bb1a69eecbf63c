/*
 * Inflates a headerless DEFLATE stream with zlib, feeding the input in pieces and growing one
 * output string. The loop runs until zlib reports the end of the stream or a fault; a guard object
 * owns the zlib state, so the throws inside the loop release it too.
 */
#include "Sonqua/TTS/LuxTTS/RawDeflate.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "Platform/Foundation/Error.h"

namespace sonqua {

namespace {

// Ends the stream on every way out.
struct Inflater {
    z_stream stream{};
    Inflater() {
        // Negative window bits: a raw stream without any wrapper.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            throw platform::Error("cannot start inflating: " + std::string(zError(Z_MEM_ERROR)));
        }
    }
    ~Inflater() { inflateEnd(&stream); }
    // A copy would share zlib's internal state and end it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

} // namespace

std::string inflateRawDeflate(std::string_view compressed) {
    // zlib counts bytes in uInt, which can be narrower than size_t, so larger buffers go through
    // in several steps.
    constexpr std::size_t largestStep = std::numeric_limits<uInt>::max();
    Inflater inflater;
    z_stream& stream = inflater.stream;
    std::string inflated;
    std::size_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && consumed < compressed.size()) {
            const std::size_t step = std::min(largestStep, compressed.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
            stream.avail_in = static_cast<uInt>(step);
            consumed += step;
        }
        const std::size_t written = inflated.size();
        // While each step is filled, the room runs 65536, 65536, 131072, 262144, so the output
        // doubles.
        const std::size_t room = std::min(largestStep, std::max<std::size_t>(written, 1 << 16));
        inflated.resize(written + room);
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data() + written);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        // Cuts the unused tail, so that size() is where the next round starts writing.
        inflated.resize(written + room - stream.avail_out);
        // Without new input or output room, zlib can make no progress: the stream is cut short.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == compressed.size()) {
            throw platform::Error("unexpected end of stream");
        }
        if (status == Z_BUF_ERROR) {
            status = Z_OK;
        }
    }
    if (status != Z_STREAM_END) {
        throw platform::Error(stream.msg != nullptr ? std::string(stream.msg) : std::string(zError(status)));
    }
    return inflated;
}

} // namespace sonqua
