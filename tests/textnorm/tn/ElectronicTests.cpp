/*
 * Checks how email addresses, web addresses, file names, dotted number groups and words joined by
 * a slash are spelled out in words. Most cases go through parse, which picks a reading by the
 * shape of the span; the last test calls the vocabulary functions that choose words and letter
 * case. The same label can come out differently by shape, so the tables repeat some labels across
 * email, www and bare forms.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Electronic.h"
#include "textnorm/src/tn/en/ElectronicVocabulary.h"

namespace textnorm::tn::en::electronic {
namespace {

using textnorm::testing::expect_cases;

TEST(WrittenElectronic, EmailAddresses) {
    // The last label is written in capitals unless it is a common ending such as com or org, so
    // "test" becomes TEST and "comx" becomes COMX, while "Com" and "COM" both end as "com". Digits
    // are read one by one, keeping the zero of "01".
    expect_cases(parse, {
                            {"john.smith@example.com", "john dot smith at example dot com"},
                            {"jane.doe@example.com", "jane dot doe at example dot com"},
                            {"jane@nvidia.example.org", "jane at NVIDIA dot example dot org"},
                            {"us@example.com", "US at example dot com"},
                            {"user_01@example.com", "user underscore zero one at example dot com"},
                            {"a@mail.test", "a at mail dot TEST"},
                            {"a@mail.Com", "a at mail dot com"},
                            {"a@mail.COM", "a at mail dot com"},
                            {"a@mail.comx", "a at mail dot COMX"},
                            {"info@shop.co.uk", "info at shop dot co dot UK"},
                        });
}

TEST(WrittenElectronic, ProtocolsAndWww) {
    // Input case does not matter: the capital and lower-case addresses give the same words. A
    // run-together label is split only if known words cover all of it: "earlyaccessprogram" gives
    // three words, but a label with the unknown rest "xyz" stays whole.
    expect_cases(parse,
                 {
                     {"https://www.example.com/index.html",
                      "HTTPS colon slash slash WWW dot example dot com slash index dot HTML"},
                     {"HTTPS://WWW.EXAMPLE.COM/INDEX.HTML",
                      "HTTPS colon slash slash WWW dot example dot com slash index dot HTML"},
                     {"file:///usr/share", "file colon slash slash slash usr slash share"},
                     {"ftp://host.de", "FTP colon slash slash host dot DE"},
                     {"www.example.com", "WWW dot example dot com"},
                     {"www.uk.example.com", "WWW dot UK dot example dot com"},
                     {"www.nvidia.example.com", "WWW dot NVIDIA dot example dot com"},
                     {"www.nvidiadrive.example.com", "WWW dot NVIDIA drive dot example dot com"},
                     {"www.nvidiadeveloper.com", "WWW dot NVIDIA developer dot com"},
                     {"www.earlyaccessprogram.com", "WWW dot early access program dot com"},
                     {"www.nvidiaxyz.com", "WWW dot nvidiaxyz dot com"},
                     {"www.example.com/cuda-toolkit", "WWW dot example dot com slash CUDA dash toolkit"},
                 });
}

TEST(WrittenElectronic, BareDomains) {
    // Without a protocol or www, host labels are lowered and neither split nor put in capitals, so
    // "mail.test" ends in "test" here but in "TEST" in an email. An ending such as UK still gets
    // capitals, and so does HTML in a path.
    expect_cases(parse, {
                            {"example.com", "example dot com"},
                            {"uk.example.com", "uk dot example dot com"},
                            {"example.co.uk", "example dot co dot UK"},
                            {"nvidia.example.com", "nvidia dot example dot com"},
                            {"nvidiadeveloper.com", "nvidiadeveloper dot com"},
                            {"mail.test", "mail dot test"},
                            {"Node.js", "node dot js"},
                            {"photo.JPG", "photo dot jpeg"},
                            {"example.com/docs/page.html", "example dot com slash docs slash page dot HTML"},
                        });
}

TEST(WrittenElectronic, AddressesAndSlashWords) {
    // Four groups of one to three digits are enough; 999 shows that no group is checked against
    // 255. Slash words are lowered, and spaces around the slash are dropped.
    expect_cases(parse, {
                            {"192.168.0.1", "one nine two dot one six eight dot zero dot one"},
                            {"192.0.2.10", "one nine two dot zero dot two dot one zero"},
                            {"999.1.1.1", "nine nine nine dot one dot one dot one"},
                            {"TCP/IP", "tcp slash ip"},
                            {"yes/no", "yes slash no"},
                            {"yes / no", "yes slash no"},
                        });
}

TEST(WrittenElectronic, DeclinesOtherSpans) {
    // A first group of four digits is too long. "and/or" is excluded in both cases although
    // "yes/no" is read, and an email may hold only one @ with text after it.
    expect_cases(parse, {
                            {"1921.168.0.1", std::nullopt},
                            {"and/or", std::nullopt},
                            {"AND/OR", std::nullopt},
                            {"e.g.", std::nullopt},
                            {"3.14", std::nullopt},
                            {"example .com", std::nullopt},
                            {"a@", std::nullopt},
                            {"a@b@c.com", std::nullopt},
                            {".com", std::nullopt},
                            {"http", std::nullopt},
                            {"hello", std::nullopt},
                            {"", std::nullopt},
                        });
}

TEST(WrittenElectronic, Vocabulary) {
    EXPECT_EQ(digit_word('7'), "seven");
    // Anything but a digit gives an empty word, not an error.
    EXPECT_EQ(digit_word('a'), "");
    EXPECT_EQ(digit_word(' '), "");
    // This refusal is what keeps such a label whole in the www table.
    EXPECT_EQ(split_words("nvidiaxyz"), std::nullopt);
    // With these flags "comx" stays lower case, unlike the same label at the end of an email
    // address.
    EXPECT_EQ(case_word("comx", false, true), "comx");
}

} // namespace
} // namespace textnorm::tn::en::electronic
