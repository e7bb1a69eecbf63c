/* Text normalization: spoken-form English to written form and back, grammar-driven
 * written-to-spoken normalization for seven languages, and custom spoken-to-written rules.
 *
 * Texts are NUL-terminated UTF-8. A function given NULL or text that is not valid UTF-8
 * returns NULL (or false, or does nothing). Every returned string belongs to the caller and
 * is released with nemo_free_string, and with nothing else. All functions may be called
 * from any thread at the same time. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TEXTNORM_EXPORT __attribute__((visibility("default")))
#else
#define TEXTNORM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Spoken to written, the whole text taken as one span; the trimmed text when nothing applies. */
TEXTNORM_EXPORT char* nemo_normalize(const char* text);

/* Spoken to written over a sentence, spans of up to 16 tokens. */
TEXTNORM_EXPORT char* nemo_normalize_sentence(const char* text);

/* As nemo_normalize_sentence with options: aviation (nonzero) reads spoken numbers the
 * aviation way instead of as plain cardinals; max_span_tokens limits the tokens one
 * normalization may cover (0 means 16); keep_second (nonzero) keeps the single word
 * "second" from being read as an ordinal. */
TEXTNORM_EXPORT char* nemo_normalize_sentence_with_options(const char* text, int32_t aviation,
                                                           uint32_t max_span_tokens, int32_t keep_second);

/* Written to spoken, the whole text taken as one span; the trimmed text when nothing applies. */
TEXTNORM_EXPORT char* nemo_tn_normalize(const char* text);

/* Written to spoken over a sentence, spans of up to 16 tokens. */
TEXTNORM_EXPORT char* nemo_tn_normalize_sentence(const char* text);

/* Grammar-driven written to spoken for lang "en", "zh", "ja", "fr", "es", "de" or "hi"
 * (exactly, lower case); NULL for any other code. A text the grammars do not accept comes
 * back unchanged. */
TEXTNORM_EXPORT char* nemo_tn_fst(const char* text, const char* lang);

/* Custom spoken-to-written rules, tried before every other class. Spoken forms are stored
 * lower-cased; adding one that exists replaces its written form. */
TEXTNORM_EXPORT void nemo_add_rule(const char* spoken, const char* written);
/* Removes every rule whose spoken form equals the lower-cased argument; true when one was removed. */
TEXTNORM_EXPORT bool nemo_remove_rule(const char* spoken);
TEXTNORM_EXPORT void nemo_clear_rules(void);
TEXTNORM_EXPORT size_t nemo_rule_count(void);

/* Releases a string returned by the functions above; NULL does nothing. */
TEXTNORM_EXPORT void nemo_free_string(char* s);

/* The library version, a constant string that is never released. */
TEXTNORM_EXPORT const char* nemo_version(void);

#ifdef __cplusplus
}
#endif
