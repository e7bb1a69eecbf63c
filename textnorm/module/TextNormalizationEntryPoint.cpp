// The grammar module's entry point: the text normalization C functions for TextNormalizationModule.
#include "textnorm/include/textnorm.h"
#include "textnorm/module/TextNormalizationModule.h"

// TextNormalizationModule::functions() looks this function up by name, so the name must equal
// entryPointName; C linkage keeps it unmangled and default visibility keeps it exported. A member
// added to Functions needs an entry here in the same order, or it stays null.
extern "C" __attribute__((visibility("default"))) bool
tamsel_text_normalization_functions(textnorm::TextNormalizationModule::Functions* functions) {
    if (functions == nullptr) {
        return false;
    }
    *functions = {
        .normalize = nemo_normalize,
        .normalizeSentence = nemo_normalize_sentence,
        .normalizeSentenceWithOptions = nemo_normalize_sentence_with_options,
        .tnNormalize = nemo_tn_normalize,
        .tnNormalizeSentence = nemo_tn_normalize_sentence,
        .tnFst = nemo_tn_fst,
        .addRule = nemo_add_rule,
        .removeRule = nemo_remove_rule,
        .clearRules = nemo_clear_rules,
        .ruleCount = nemo_rule_count,
        .freeString = nemo_free_string,
    };
    return true;
}
