/*
 * Produces the binary files of a small MeCab dictionary from plain lists of words, categories and
 * character ranges. A lexicon is built by sorting the keys into a trie, packing the trie into a
 * double array and joining that with token records and feature text behind a header of sizes. The
 * character table and cost matrix are written straight from their lists. The fixture holds these
 * inputs as open fields and turns them into bytes only in write(), so changes made before that
 * call take effect.
 */
#include "tests/Support/JapaneseDictionaryFixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace sonqua::testing {

namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
void appendUInt16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void appendUInt32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

struct TrieNode {
    std::map<std::uint8_t, std::unique_ptr<TrieNode>> children;
    // Negative means no key ends at this node; 0 and above are real values.
    std::int64_t value = -1;
};

struct Unit {
    std::int32_t base = 0;
    std::uint32_t check = 0;
};

// Places the trie as Darts does: a node's children sit at base + byte + 1 and point back at the base,
// and a key ending at the node is the unit at the base itself, holding −value − 1.
class DoubleArrayBuilder {
public:
    std::vector<Unit> build(const TrieNode& root) {
        used_.insert(0);
        place(root, 0);
        return units_;
    }

private:
    // Takes the first base that fits. For a lone key "a" (byte 97) with value 1, the root gets
    // base 1 and the child goes to 1 + 97 + 1 = 99 with check 1. That child gets base 2, since 1
    // is taken, and unit 2 holds -2 with check 2.
    void place(const TrieNode& node, std::size_t position) {
        std::int32_t base = 1;
        while (!fits(node, base)) {
            ++base;
        }
        bases_.insert(base);
        unitAt(position).base = base;
        if (node.value >= 0) {
            used_.insert(static_cast<std::size_t>(base));
            // Subtracting 1 keeps the stored number negative even for value 0, which sets it apart
            // from a base, as bases start at 1.
            unitAt(static_cast<std::size_t>(base)) = {static_cast<std::int32_t>(-node.value - 1),
                                                      static_cast<std::uint32_t>(base)};
        }
        for (const auto& [byte, child] : node.children) {
            const std::size_t at = static_cast<std::size_t>(base) + byte + 1;
            used_.insert(at);
            unitAt(at).check = static_cast<std::uint32_t>(base);
        }
        // A second pass, after every child's slot is reserved; placing a child's subtree earlier
        // could take a slot that one of its siblings needs.
        for (const auto& [byte, child] : node.children) {
            place(*child, static_cast<std::size_t>(base) + byte + 1);
        }
    }

    bool fits(const TrieNode& node, std::int32_t base) const {
        // No two nodes may share a base: a child is recognised by its check alone, so with a
        // shared base one node's children would also pass for the other's.
        if (bases_.contains(base) || (node.value >= 0 && used_.contains(static_cast<std::size_t>(base)))) {
            return false;
        }
        return std::none_of(node.children.begin(), node.children.end(), [&](const auto& child) {
            return used_.contains(static_cast<std::size_t>(base) + child.first + 1);
        });
    }

    // Grows the array on demand, which can move it, so a returned reference holds only until the
    // next call.
    Unit& unitAt(std::size_t position) {
        if (units_.size() <= position) {
            units_.resize(position + 1);
        }
        return units_[position];
    }

    std::vector<Unit> units_;
    std::set<std::size_t> used_;
    std::set<std::int32_t> bases_;
};

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

std::string mecabLexiconBytes(const std::vector<MecabWord>& words, std::uint32_t leftSize,
                              std::uint32_t rightSize) {
    // Keys in byte order, each key's tokens together.
    std::map<std::string, std::vector<const MecabWord*>> byKey;
    for (const MecabWord& word : words) {
        byKey[word.key].push_back(&word);
    }
    TrieNode root;
    std::string tokens;
    std::string features;
    std::uint32_t tokenIndex = 0;
    for (const auto& [key, records] : byKey) {
        TrieNode* node = &root;
        for (const char byte : key) {
            // The cast makes bytes of UTF-8 text above 0x7F count as 128 to 255 instead of
            // negative numbers.
            auto& child = node->children[static_cast<std::uint8_t>(byte)];
            if (!child) {
                child = std::make_unique<TrieNode>();
            }
            node = child.get();
        }
        // The low 8 bits hold the number of tokens and the rest the index of the first, so a key
        // can have at most 255. In the tiny dictionary もも is fifth in byte order, with one token:
        // 4 << 8 | 1 = 1025.
        node->value = (std::int64_t{tokenIndex} << 8) | static_cast<std::int64_t>(records.size());
        for (const MecabWord* record : records) {
            appendUInt16(tokens, record->leftID);
            appendUInt16(tokens, record->rightID);
            appendUInt16(tokens, 0);
            appendUInt16(tokens, static_cast<std::uint16_t>(record->cost));
            // The offset is taken before the text is appended, so it points at the start of this
            // record's feature. Each token record is 16 bytes.
            appendUInt32(tokens, static_cast<std::uint32_t>(features.size()));
            appendUInt32(tokens, 0);
            features += record->feature;
            features.push_back('\0');
            ++tokenIndex;
        }
    }
    std::string darts;
    for (const Unit& unit : DoubleArrayBuilder().build(root)) {
        appendUInt32(darts, static_cast<std::uint32_t>(unit.base));
        appendUInt32(darts, unit.check);
    }

    std::string bytes;
    appendUInt32(bytes, 0xEF718F77);
    appendUInt32(bytes, 102);
    appendUInt32(bytes, 0);
    appendUInt32(bytes, static_cast<std::uint32_t>(words.size()));
    appendUInt32(bytes, leftSize);
    appendUInt32(bytes, rightSize);
    // These three sizes are in bytes, not entries, and follow the order in which the sections are
    // joined below.
    appendUInt32(bytes, static_cast<std::uint32_t>(darts.size()));
    appendUInt32(bytes, static_cast<std::uint32_t>(tokens.size()));
    appendUInt32(bytes, static_cast<std::uint32_t>(features.size()));
    appendUInt32(bytes, 0);
    std::string charset = "UTF-8";
    charset.resize(32, '\0');
    return bytes + charset + darts + tokens + features;
}

std::string mecabCharBytes(const std::vector<MecabCategory>& categories,
                           const std::vector<MecabCharRange>& ranges) {
    std::string bytes;
    appendUInt32(bytes, static_cast<std::uint32_t>(categories.size()));
    for (const MecabCategory& category : categories) {
        std::string slot = category.name;
        // Names take a fixed 32 bytes, padded with zeros or cut.
        slot.resize(32, '\0');
        bytes += slot;
    }
    // One entry for each code point from 0 to 0xFFFE; the loop below ignores the part of a range
    // beyond that.
    std::vector<std::uint32_t> categoryOf(0xFFFF, 0);
    for (const MecabCharRange& range : ranges) {
        for (char32_t scalar = range.first; scalar <= range.last && scalar < 0xFFFF; ++scalar) {
            categoryOf[scalar] = range.category;
        }
    }
    for (const std::uint32_t index : categoryOf) {
        // at() throws when a range names a category that is not in the list, and also when the
        // list is empty.
        const MecabCategory& category = categories.at(index);
        // Bits 0 to 17 are a category mask, here just the character's own; 18 to 25 the index, 26
        // to 29 the length, 30 group and 31 invoke. HIRAGANA (index 6, grouping, length 2) gives
        // 0x48180040.
        appendUInt32(bytes, (std::uint32_t{1} << index) | (index << 18) | ((category.length & 0xF) << 26) |
                                (std::uint32_t{category.group} << 30) |
                                (std::uint32_t{category.invoke} << 31));
    }
    return bytes;
}

std::string mecabMatrixBytes(std::uint16_t leftSize, std::uint16_t rightSize,
                             const std::vector<std::int16_t>& costs) {
    std::string bytes;
    appendUInt16(bytes, leftSize);
    appendUInt16(bytes, rightSize);
    for (std::size_t i = 0; i < std::size_t{leftSize} * rightSize; ++i) {
        // Costs beyond leftSize × rightSize are left out. A 3×3 matrix takes 4 + 9 × 2 = 22 bytes.
        appendUInt16(bytes, static_cast<std::uint16_t>(i < costs.size() ? costs[i] : 0));
    }
    return bytes;
}

JapaneseDictionaryFixture JapaneseDictionaryFixture::tiny() {
    JapaneseDictionaryFixture fixture;
    fixture.words = {
        {"すもも", 1, 1, 100, "名詞,スモモ,スモモ"},
        {"もも", 1, 1, 100, "名詞,モモ,モモ"},
        {"も", 2, 2, 100, "助詞,モ,モ"},
        {"の", 2, 2, 100, "助詞,ノ,ノ"},
        {"うち", 1, 1, 100, "名詞,ウチ,ウチ"},
        {"東京", 1, 1, 100, "名詞,トーキョー,トウキョウ"},
    };
    // The order must match the Category enum, whose values serve as indexes into this list.
    fixture.categories = {
        {"DEFAULT"},  {"SPACE"},
        {"KANJI"},    {"SYMBOL"},
        {"NUMERIC"},  {"ALPHA", false, true, 0},
        {"HIRAGANA", false, true, 2}, {"KATAKANA", true, true, 2},
    };
    // Order matters: U+3000 falls in the first symbol range and becomes a space only because its
    // own range comes later.
    fixture.ranges = {
        {U'\u3000', U'\u303F', symbol},
        {U'\uFF01', U'\uFF0F', symbol},
        {U'!', U'/', symbol},
        {U' ', U' ', space},
        {U'\u3000', U'\u3000', space},
        {U'0', U'9', numeric},
        {U'A', U'Z', alpha},
        {U'a', U'z', alpha},
        {U'\u3041', U'\u309F', hiragana},
        {U'\u30A1', U'\u30FF', katakana},
        {U'\u4E00', U'\u9FFF', kanji},
    };
    // Runs after the categories are set and copies their names, so renaming a category later does
    // not rename its template.
    for (const MecabCategory& category : fixture.categories) {
        fixture.unknownWords.push_back({category.name, 0, 0, 1000, "未知語,*,*"});
    }
    return fixture;
}

// Both lexicons and the matrix get the same sizes, so they agree on the context ids. Files already
// in the folder are overwritten.
void JapaneseDictionaryFixture::write(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    writeFile(folder / "sys.dic", mecabLexiconBytes(words, leftSize, rightSize));
    writeFile(folder / "unk.dic", mecabLexiconBytes(unknownWords, leftSize, rightSize));
    writeFile(folder / "char.bin", mecabCharBytes(categories, ranges));
    writeFile(folder / "matrix.bin", mecabMatrixBytes(leftSize, rightSize, costs));
    writeFile(folder / "ja_words.txt", wordList);
}

} // namespace sonqua::testing
