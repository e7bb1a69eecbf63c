// The text normalization C functions as a program exports them without linking the grammar engine: each
// opens the grammar module on its first call and hands its arguments on. When the module cannot be
// opened, each answers as for an argument it cannot use (NULL, false, 0 or nothing), as its contract
// allows, and the reason is logged once. The version needs no module.
#include "textnorm/include/textnorm.h"
#include "textnorm/module/TextNormalizationModule.h"
#include "textnorm/src/lib/LibraryVersion.h"

namespace {

const textnorm::TextNormalizationModule::Functions* grammarModule() {
    return textnorm::TextNormalizationModule::shared().functions();
}

} // namespace

extern "C" {

char* nemo_normalize(const char* text) {
    const auto* module = grammarModule();
    return module ? module->normalize(text) : nullptr;
}

char* nemo_normalize_sentence(const char* text) {
    const auto* module = grammarModule();
    return module ? module->normalizeSentence(text) : nullptr;
}

char* nemo_normalize_sentence_with_options(const char* text, int32_t aviation, uint32_t max_span_tokens,
                                           int32_t keep_second) {
    const auto* module = grammarModule();
    return module ? module->normalizeSentenceWithOptions(text, aviation, max_span_tokens, keep_second)
                  : nullptr;
}

char* nemo_tn_normalize(const char* text) {
    const auto* module = grammarModule();
    return module ? module->tnNormalize(text) : nullptr;
}

char* nemo_tn_normalize_sentence(const char* text) {
    const auto* module = grammarModule();
    return module ? module->tnNormalizeSentence(text) : nullptr;
}

char* nemo_tn_fst(const char* text, const char* lang) {
    const auto* module = grammarModule();
    return module ? module->tnFst(text, lang) : nullptr;
}

void nemo_add_rule(const char* spoken, const char* written) {
    if (const auto* module = grammarModule()) {
        module->addRule(spoken, written);
    }
}

bool nemo_remove_rule(const char* spoken) {
    const auto* module = grammarModule();
    return module && module->removeRule(spoken);
}

void nemo_clear_rules(void) {
    if (const auto* module = grammarModule()) {
        module->clearRules();
    }
}

size_t nemo_rule_count(void) {
    const auto* module = grammarModule();
    return module ? module->ruleCount() : 0;
}

// Only the module hands out strings, so one to release means the module is open.
void nemo_free_string(char* s) {
    if (s == nullptr) {
        return;
    }
    if (const auto* module = grammarModule()) {
        module->freeString(s);
    }
}

const char* nemo_version(void) {
    return textnorm::libraryVersion;
}

} // extern "C"
