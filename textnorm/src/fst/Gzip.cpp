#include "textnorm/src/fst/Gzip.h"

#include <limits>

#include <zlib.h>

namespace textnorm::fst {

std::optional<std::string> gunzip(std::span<const unsigned char> member) {
    if (member.size() > std::numeric_limits<uInt>::max()) {
        return std::nullopt;
    }
    z_stream stream{};
    // 16 added to the window bits accepts the gzip wrapper only, not raw or zlib streams.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = const_cast<Bytef*>(member.data());
    stream.avail_in = static_cast<uInt>(member.size());

    std::string content;
    int status = Z_OK;
    while (status == Z_OK) {
        constexpr std::size_t chunk = 1 << 16;
        const std::size_t written = content.size();
        content.resize(written + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(content.data() + written);
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        content.resize(written + chunk - stream.avail_out);
    }
    // Z_BUF_ERROR: the input ran out before the trailer, the member is cut short.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return content;
}

} // namespace textnorm::fst
