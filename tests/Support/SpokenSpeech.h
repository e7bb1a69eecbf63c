#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamsel::testing {

// Speech for the tests of real recognition: espeak-ng says `text` in `voice` at `wordsPerMinute` (its own
// default), sox makes it 16 kHz mono float samples. Empty when either program fails.
std::vector<float> spokenSamples(const std::filesystem::path& scratch, const std::string& text,
                                 const std::string& voice = "en-us", int wordsPerMinute = 175);

// The same with the leading and trailing silence espeak-ng puts around speech cut off.
std::vector<float> spokenSamplesTrimmed(const std::filesystem::path& scratch, const std::string& text,
                                        const std::string& voice = "en-us", int wordsPerMinute = 175);

// Whether espeak-ng and sox are installed, for tests that skip without them.
bool speechToolsInstalled();

} // namespace tamsel::testing
