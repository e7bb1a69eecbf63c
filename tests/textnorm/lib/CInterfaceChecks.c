/* Edge cases of the C interface, written in C as its callers are. Each check returns NULL
 * when it passes, or the failed condition with its line. */
#include <stdlib.h>
#include <string.h>

#include "textnorm/include/textnorm.h"

#define STRINGIFY(x) #x
#define LINE_TEXT(x) STRINGIFY(x)
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            return "line " LINE_TEXT(__LINE__) ": " #condition;                                              \
    } while (0)

/* Compares a returned string with the expected text and releases it. */
static int gives(char* result, const char* expected) {
    int same = result != NULL && strcmp(result, expected) == 0;
    nemo_free_string(result);
    return same;
}

static const char* const rejectedTexts[] = {
    "\xFF",             /* a lone byte that never occurs in UTF-8 */
    "ok\xC3",           /* cut short */
    "\xC0\xAF",         /* overlong form of "/" */
    "\xED\xA0\x80",     /* a surrogate */
    "\xF4\x90\x80\x80", /* beyond U+10FFFF */
    "a\x80z",           /* a stray continuation byte */
};

const char* textnorm_check_rejected_arguments(void) {
    size_t count = sizeof rejectedTexts / sizeof rejectedTexts[0];
    size_t rules = nemo_rule_count();
    for (size_t i = 0; i <= count; ++i) {
        const char* text = i < count ? rejectedTexts[i] : NULL;
        CHECK(nemo_normalize(text) == NULL);
        CHECK(nemo_normalize_sentence(text) == NULL);
        CHECK(nemo_normalize_sentence_with_options(text, 1, 4, 1) == NULL);
        CHECK(nemo_tn_normalize(text) == NULL);
        CHECK(nemo_tn_normalize_sentence(text) == NULL);
        CHECK(nemo_tn_fst(text, "en") == NULL);
        CHECK(nemo_tn_fst("hello", text) == NULL);
        CHECK(!nemo_remove_rule(text));
        nemo_add_rule(text, "written");
        nemo_add_rule("spoken", text);
    }
    CHECK(nemo_rule_count() == rules);

    static const char* const unknownCodes[] = {"EN", "eng", "", "en-US", "e", "En", "de ", "pt"};
    for (size_t i = 0; i < sizeof unknownCodes / sizeof unknownCodes[0]; ++i) {
        CHECK(nemo_tn_fst("hello", unknownCodes[i]) == NULL);
    }
    return NULL;
}

const char* textnorm_check_blank_and_fallback_texts(void) {
    static const char* const blank[] = {"", " ", " \t\n ", "\xE3\x80\x80\xC2\xA0"}; /* U+3000, U+00A0 */
    for (size_t i = 0; i < sizeof blank / sizeof blank[0]; ++i) {
        CHECK(gives(nemo_normalize_sentence(blank[i]), ""));
        CHECK(gives(nemo_normalize_sentence_with_options(blank[i], 0, 0, 0), ""));
        CHECK(gives(nemo_tn_normalize_sentence(blank[i]), ""));
        CHECK(gives(nemo_normalize(blank[i]), ""));
        CHECK(gives(nemo_tn_normalize(blank[i]), ""));
    }
    /* Nothing to normalize: the single-span functions trim, the sentence functions join. */
    CHECK(gives(nemo_normalize(" \thello\n"), "hello"));
    CHECK(gives(nemo_tn_normalize(" \thello\n"), "hello"));
    CHECK(gives(nemo_normalize_sentence("  hello \t there "), "hello there"));
    CHECK(gives(nemo_tn_normalize_sentence("  hello \t there "), "hello there"));

    /* A language whose grammars accept nothing gives the text back byte for byte. */
    static const char* const codes[] = {"de", "es", "fr", "hi", "zh"};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        CHECK(gives(nemo_tn_fst("  Guten\tTag  ", codes[i]), "  Guten\tTag  "));
        CHECK(gives(nemo_tn_fst("", codes[i]), ""));
    }
    return NULL;
}

const char* textnorm_check_sentence_options(void) {
    static const char* const texts[] = {"hello there", "  one  two three ", "it's (really) fine!"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        char* plain = nemo_normalize_sentence(texts[i]);
        CHECK(plain != NULL);
        int same = gives(nemo_normalize_sentence_with_options(texts[i], 0, 0, 0), plain);
        nemo_free_string(plain);
        CHECK(same);
    }
    return NULL;
}

const char* textnorm_check_version_rules_and_release(void) {
    const char* version = nemo_version();
    CHECK(version != NULL && strcmp(version, "0.3.0") == 0);
    CHECK(nemo_version() == version);

    nemo_free_string(NULL);
    nemo_clear_rules();
    nemo_clear_rules();
    CHECK(nemo_rule_count() == 0);
    CHECK(!nemo_remove_rule("nothing here"));
    return NULL;
}
