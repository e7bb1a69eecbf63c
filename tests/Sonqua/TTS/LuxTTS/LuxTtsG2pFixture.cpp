/*
 * Writes the two data files that a converter loads, with the lexicon deflated through zlib and the
 * aux JSON stored as given.
 */
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"

#include <stdexcept>

#include <zlib.h>

#include "tests/Support/TestFiles.h"

namespace sonqua::testing {

std::string rawDeflated(std::string_view text) {
    z_stream stream{};
    // Negative window bits make zlib leave out its header and checksum, which gives a raw stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound covers the worst case, so one call with Z_FINISH can complete the stream.
    std::string deflated(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // zlib only reads through next_in; the cast is for its pointer type.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int status = deflate(&stream, Z_FINISH);
    deflated.resize(stream.total_out);
    // The stream is released before the status is checked, so the throw below leaks nothing.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return deflated;
}

LuxTtsG2pFiles::LuxTtsG2pFiles(std::string_view lexicon, std::string_view aux)
    : lexiconFile_(folder_.path() / "luxtts_en_us_lexicon.tsv.zz"),
      auxFile_(folder_.path() / "luxtts_en_us_g2p_aux.json") {
    tamsel::testing::writeFile(lexiconFile_, rawDeflated(lexicon));
    tamsel::testing::writeFile(auxFile_, std::string(aux));
}

} // namespace sonqua::testing
