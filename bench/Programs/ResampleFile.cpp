// resample-file: converts an audio file to 16 kHz mono 32-bit float the way the package reads a long
// file (decoded block by block, first channel, very high quality, written to its temporary sample
// file), then removes that file. As a whole process, it stands beside `sox IN -t f32 OUT remix 1 rate -v
// 16000`.
#include <cstdio>
#include <exception>

#include "Sonqua/Audio/AudioSourceFactory.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resample-file AUDIO-FILE\n");
        return 2;
    }
    try {
        const auto made = sonqua::AudioSourceFactory().makeDiskBackedSource(argv[1], 16000);
        std::printf("%lld\n", static_cast<long long>(made.source.sampleCount()));
        made.source.cleanup();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "resample-file: %s\n", error.what());
        return 1;
    }
    return 0;
}
