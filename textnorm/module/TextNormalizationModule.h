#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace textnorm {

// The grammar engine behind the app's exported C functions, in a module of its own opened on the first
// call, from any thread: OpenFst is a large C++ library whose thousands of symbols the loader would
// otherwise bind, and whose registries it would build, at every start, although nothing in the app calls
// these functions itself. The module is never closed. When it cannot be opened, `functions()` answers
// nullptr, and the reason is logged once.
class TextNormalizationModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit TextNormalizationModule(std::string moduleFile = moduleFileName);
    TextNormalizationModule(const TextNormalizationModule&) = delete;
    TextNormalizationModule& operator=(const TextNormalizationModule&) = delete;

    // The module's C functions, one for each exported one (textnorm/include/textnorm.h).
    struct Functions {
        char* (*normalize)(const char* text);
        char* (*normalizeSentence)(const char* text);
        char* (*normalizeSentenceWithOptions)(const char* text, std::int32_t aviation,
                                              std::uint32_t maxSpanTokens, std::int32_t keepSecond);
        char* (*tnNormalize)(const char* text);
        char* (*tnNormalizeSentence)(const char* text);
        char* (*tnFst)(const char* text, const char* lang);
        void (*addRule)(const char* spoken, const char* written);
        bool (*removeRule)(const char* spoken);
        void (*clearRules)();
        std::size_t (*ruleCount)();
        void (*freeString)(char* string);
    };

    // Opens the module on the first call; nullptr when it cannot be opened.
    const Functions* functions();

    // The process's one, behind the app's exported functions.
    static TextNormalizationModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_text_normalization.so";
    // The C function the module exports: false when it cannot fill in `functions`.
    using EntryPoint = bool (*)(Functions* functions);
    static constexpr const char* entryPointName = "tamsel_text_normalization_functions";

private:
    const std::string moduleFile_;
    std::once_flag opened_;
    Functions functions_{};
    bool available_ = false;
};

} // namespace textnorm
