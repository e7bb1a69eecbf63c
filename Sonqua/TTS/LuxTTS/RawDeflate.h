#pragma once

#include <string>
#include <string_view>

namespace sonqua {

// The bytes of one raw DEFLATE stream (RFC 1951: no zlib or gzip header and trailer), inflated in one
// piece in memory; bytes after the stream's last block are ignored. Throws platform::Error with zlib's
// description of the fault ("invalid block type", "unexpected end of stream") when it does not inflate.
std::string inflateRawDeflate(std::string_view compressed);

} // namespace sonqua
