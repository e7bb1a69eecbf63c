/*
 * Turns embedded, space-separated word lists into two hash tables and answers lookups from them:
 * one table gives a word's lexical classes, the other the kind of name it is. Each table is built
 * the first time a lookup needs it and only read afterwards, so concurrent lookups need no lock.
 * The keys are views into the string literals, which live as long as the program, so no word is
 * copied. Both lookups compare exact bytes and expect the caller to have lowercased the word.
 */
#include "Platform/Text/TaggerLexicon.h"

#include <unordered_map>

namespace platform::tagger_lexicon {
namespace {

using Tag = TaggerTag;

// Words of one class, separated by single spaces.
struct WordList {
    Tag tag;
    std::string_view words;
};

// The order of the lists matters: a word in two of them keeps the class of the first, so "her" is
// a determiner although the pronouns hold it too. Adjacent literals are joined as they stand, so
// each line but the last of a list must end in a space, or two words fuse into one.
constexpr WordList classes[] = {
    {Tag::determiner, "the a an this that these those each every some any no all both either neither another "
                      "such what which whose my your his her its our their"},
    {Tag::pronoun, "i me you he him she it we us they them myself yourself himself herself itself ourselves "
                   "themselves mine yours hers ours theirs who whom someone anyone everyone nobody something "
                   "anything everything nothing"},
    {Tag::preposition,
     "of in on at by for with about against between into through during before after above "
     "below to from up down over under around among across along behind beyond near off onto "
     "out past since than toward towards upon within without via per"},
    {Tag::conjunction, "and or but nor so yet because although though while whereas if unless whether"},
    {Tag::verb,
     "be am is are was were been being have has had do does did will would shall should can could "
     "may might must go goes went gone come came get got make made take took see saw know knew think "
     "thought say said tell told give gave find found want need use work call try ask feel leave put "
     "mean keep let begin seem help show hear play run move live believe bring happen write sit stand "
     "lose pay meet include continue set learn change lead understand watch follow stop create speak "
     "read send"},
    {Tag::adverb,
     "very really just also too quite rather almost always never often sometimes usually here there "
     "now then today tomorrow yesterday soon already still again ever not well only even back away"},
    {Tag::adjective, "good bad new old big small great little long short high low first last next other same "
                     "different important large young early late right wrong able free full sure"},
    {Tag::interjection, "oh ah hey hello hi wow yes okay ok please thanks"},
    {Tag::number,
     "zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
     "sixteen seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety "
     "hundred thousand million billion"},
};

// Words that name symbols or punctuation, and the classes they take as ordinary words.
struct SymbolWord {
    std::string_view word;
    // The initialisers below follow the field order of Entry: primary, canBeNoun, canBeVerb,
    // namesSymbol.
    Entry entry;
};
// "period", "colon" and "percent" can become nouns but not verbs, while "dash" and its like can
// become either. "plus" alone has a primary class other than otherWord: it is a conjunction.
constexpr SymbolWord symbolWords[] = {
    {"period", {Tag::otherWord, true, false, true}},  {"colon", {Tag::otherWord, true, false, true}},
    {"percent", {Tag::otherWord, true, false, true}}, {"dash", {Tag::otherWord, true, true, true}},
    {"pipe", {Tag::otherWord, true, true, true}},     {"slash", {Tag::otherWord, true, true, true}},
    {"dot", {Tag::otherWord, true, true, true}},      {"hash", {Tag::otherWord, true, true, true}},
    {"plus", {Tag::conjunction, true, false, true}},
};

// Verbs that are nouns as often (after "the": a noun; after "to": a verb).
constexpr std::string_view nounVerbs =
    "work call use help show play run change lead watch stop set need want";

// Kept apart from the classes, so that a word's being a name neither hides nor changes its lexical
// entry.
constexpr WordList names[] = {
    {Tag::personalName,
     "james john robert michael william david richard joseph thomas charles daniel matthew "
     "anthony steven andrew paul peter george jack harry oliver noah liam mary patricia "
     "jennifer linda elizabeth barbara susan jessica sarah karen emma olivia sophia anna "
     "alice maria laura emily grace"},
    {Tag::placeName,
     "london paris berlin tokyo chicago boston madrid rome moscow beijing sydney toronto dublin "
     "amsterdam vienna prague seattle denver austin texas california florida europe asia africa "
     "america canada france germany spain italy japan china india brazil mexico russia england "
     "ireland scotland"},
    {Tag::organizationName,
     "google microsoft amazon facebook meta netflix ibm intel nasa fbi unesco nato toyota "
     "samsung sony nike tesla twitter uber spotify adobe oracle"},
};

// Calls `add` with each word in order, as a view into `words`; an empty list calls it not at all.
// Two spaces in a row would yield an empty word, hence the single spaces in the lists.
template <class Add> void forEachWord(std::string_view words, Add&& add) {
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        // For the last word `space` is npos, and substr then takes all that is left.
        add(words.substr(0, space));
        // Without the npos case, npos + 1 would wrap to 0 and the last word would repeat forever.
        words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
    }
}

const std::unordered_map<std::string_view, Entry>& entries() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait until the table is complete.
    static const auto table = [] {
        std::unordered_map<std::string_view, Entry> map;
        for (const WordList& list : classes) {
            // emplace leaves an existing key alone, which is what makes the first list win.
            forEachWord(list.words, [&](std::string_view word) { map.emplace(word, Entry{list.tag}); });
        }
        // Must follow the class lists: operator[] finds the verb entry made there and only adds
        // the flag, so "work" becomes a verb that can be a noun. A word missing from the class
        // lists would be created here with Entry's default primary class, noun.
        forEachWord(nounVerbs, [&](std::string_view word) { map[word].canBeNoun = true; });
        for (const SymbolWord& symbol : symbolWords) {
            // Plain assignment, so a symbol word replaces whatever entry an earlier step gave it,
            // flags included.
            map[symbol.word] = symbol.entry;
        }
        return map;
    }();
    return table;
}

// Built like entries(), with the first list winning if a name were in two.
const std::unordered_map<std::string_view, Tag>& nameTable() {
    static const auto table = [] {
        std::unordered_map<std::string_view, Tag> map;
        for (const WordList& list : names) {
            forEachWord(list.words, [&](std::string_view word) { map.emplace(word, list.tag); });
        }
        return map;
    }();
    return table;
}

} // namespace

// "The" is not found where "the" is. The entry is returned by value, so callers cannot alter the
// shared table.
std::optional<Entry> lookup(std::string_view lowercaseWord) {
    const auto& table = entries();
    if (const auto found = table.find(lowercaseWord); found != table.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<TaggerTag> nameType(std::string_view lowercaseWord) {
    const auto& table = nameTable();
    if (const auto found = table.find(lowercaseWord); found != table.end()) {
        return found->second;
    }
    return std::nullopt;
}

} // namespace platform::tagger_lexicon
