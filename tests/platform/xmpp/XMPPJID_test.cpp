/*
 * Checks XMPPJID parsing and comparison and the string preparation behind them. The cases cover
 * accepted addresses with their prepared full form, refused inputs, the per-part length limit,
 * equality after preparation, and the derived bare, domain and new-resource forms. XMPPStringPrep
 * is checked for strict UTF-8, for SASLprep mapping and, on ASCII input, for agreement with
 * libidn's stringprep profiles called directly.
 */
#include "platform/xmpp/XMPPJID.h"

#include <gtest/gtest.h>
#include <stringprep.h>

#include <QList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/xmpp/XMPPStringPrep.h"

namespace tovrin::xmpp {
namespace {

TEST(XMPPJID, PreparesEveryPart) {
    struct Case {
        QString input;
        QString full;
    };
    // Node and domain are lowercased and a trailing dot on the domain is dropped, while the
    // resource keeps its case. The first slash ends the domain, so later slashes or an @ belong to
    // the resource, and the ligature and Roman numeral show compatibility mapping.
    const QList<Case> cases = {
        {"user@tovrin.test", "user@tovrin.test"},
        {"User@Tovrin.TEST/Resource", "user@tovrin.test/Resource"},
        {QString::fromUtf8("Ç@Bücher.example"), QString::fromUtf8("ç@bücher.example")},
        {"tovrin.test", "tovrin.test"},
        {"tovrin.test.", "tovrin.test"},
        {"tovrin.test/a/b@c", "tovrin.test/a/b@c"},
        {"user@127.0.0.1", "user@127.0.0.1"},
        {"user@[::1]", "user@[::1]"},
        {QString::fromUtf8("ﬁ@tovrin.test/\u2163"), QString::fromUtf8("fi@tovrin.test/IV")},
    };
    for (const Case& testCase : cases) {
        const std::optional<XMPPJID> jid = XMPPJID::jidWithString(testCase.input);
        ASSERT_TRUE(jid) << testCase.input.toStdString();
        EXPECT_EQ(jid->full(), testCase.full) << testCase.input.toStdString();
    }
}

TEST(XMPPJID, RefusesWhatIsNoAddress) {
    // 1024 characters is one more than the 1023 the next test shows to be accepted.
    const QString tooLong(1024, 'a');
    // Refused: empty parts, characters nodeprep prohibits, a second @, domain labels that are
    // empty or hold a space or underscore, over-long parts, a lone surrogate, a NUL, and a
    // resource mixing a left-to-right mark with a Hebrew letter against stringprep's bidirectional
    // rule.
    const QList<QString> invalid = {
        "",
        "@tovrin.test",
        "user@",
        "user@tovrin.test/",
        "us\"er@tovrin.test",
        "us'er@tovrin.test",
        "us:er@tovrin.test",
        "us<er@tovrin.test",
        "us&er@tovrin.test",
        "a@b@tovrin.test",
        "user@tovrin test",
        "user@tovrin..test",
        "user@tovrin_test",
        tooLong + "@tovrin.test",
        "user@" + tooLong,
        "user@tovrin.test/" + tooLong,
        QStringLiteral("user@tovrin.test/") + QChar(0xD800),
        QStringLiteral("us") + QChar(0x0000) + "er@tovrin.test",
        QStringLiteral("user@tovrin.test/a") + QChar(0x200E) + QChar(0x05D0),
    };
    for (const QString& input : invalid) {
        EXPECT_FALSE(XMPPJID::jidWithString(input)) << input.toStdString();
    }
}

TEST(XMPPJID, AcceptsPartsUpToTheLengthLimit) {
    const QString longest(1023, 'a');
    // Each part is 1023 characters here, well over 1023 in total, so the limit applies per part
    // and not to the whole address.
    EXPECT_TRUE(XMPPJID::jidWithString(longest + "@tovrin.test/" + longest));
}

TEST(XMPPJID, ComparesPreparedParts) {
    // Equality compares prepared parts, so case folds in node and domain but not in the resource.
    EXPECT_EQ(*XMPPJID::jidWithString("USER@TOVRIN.test"), *XMPPJID::jidWithUser("user", "tovrin.test"));
    EXPECT_NE(*XMPPJID::jidWithString("user@tovrin.test/A"), *XMPPJID::jidWithString("user@tovrin.test/a"));
    const XMPPJID full = *XMPPJID::jidWithString("user@tovrin.test/phone");
    EXPECT_EQ(full.bareJID(), *XMPPJID::jidWithString("user@tovrin.test"));
    EXPECT_EQ(full.bare(), "user@tovrin.test");
    EXPECT_EQ(full.domainJID().full(), "tovrin.test");
    EXPECT_TRUE(full.isFull());
    EXPECT_TRUE(full.bareJID().isBare());
    // isFull means a resource is present. bareJID drops the resource, and domainJID drops the node
    // as well.
    EXPECT_EQ(full.jidWithNewResource("tablet")->full(), "user@tovrin.test/tablet");
}

TEST(XMPPStringPrep, AcceptsOnlyStrictUTF8) {
    // Each pair is a byte sequence and whether strict UTF-8 validation must accept it.
    const QList<QPair<QByteArray, bool>> cases = {
        {"plain", true},     {"\xc3\xa9", true},      {"\xf0\x9f\x98\x80", true}, {"\xc3", false},
        {"\xc0\xaf", false}, {"\xe0\x80\xaf", false}, {"\xed\xa0\x80", false},    {"\xf4\x90\x80\x80", false},
        {"\x80", false},     {"\xff", false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(XMPPStringPrep::isValidUTF8(bytes), valid) << bytes.toHex().toStdString();
}

TEST(XMPPStringPrep, SASLprepMapsAndProhibits) {
    // The soft hyphen maps to nothing, Roman numeral nine decomposes under NFKC, and the no-break
    // space maps to a space. A control character is prohibited, so no result comes back.
    EXPECT_EQ(XMPPStringPrep::saslprep(QStringLiteral("I\u00ADX")), "IX");
    EXPECT_EQ(XMPPStringPrep::saslprep(QStringLiteral("\u2168")), "IX");
    EXPECT_EQ(XMPPStringPrep::saslprep(QStringLiteral("a\u00A0b")), "a b");
    EXPECT_FALSE(XMPPStringPrep::saslprep(QStringLiteral("\u0007")));
}

// The library's own answer, asked directly.
std::optional<QString> libidn(const QString& text, const Stringprep_profile* profile) {
    // Four bytes per UTF-16 unit plus 16, all zero, leave the in-place preparation room to grow
    // and keep the result NUL-terminated.
    std::vector<char> buffer(size_t(text.size()) * 4 + 16, '\0');
    const QByteArray utf8 = text.toUtf8();
    std::copy(utf8.cbegin(), utf8.cend(), buffer.begin());
    // stringprep rewrites the buffer in place, and any code other than STRINGPREP_OK counts as a
    // refusal.
    if (stringprep(buffer.data(), buffer.size(), Stringprep_profile_flags(0), profile) != STRINGPREP_OK)
        return std::nullopt;
    // Reading from a char pointer stops at the first NUL, which the zero fill guarantees.
    return QString::fromUtf8(buffer.data());
}

// Addresses in ASCII are prepared without the library's tables: every ASCII character, alone and
// between letters of both cases, must come out as the library has it.
TEST(XMPPStringPrep, PreparesASCIIAsTheLibraryDoes) {
    struct Profile {
        const char* name;
        std::function<std::optional<QString>(const QString&)> prepare;
        const Stringprep_profile* library;
    };
    const std::vector<Profile> profiles = {
        {"nodeprep", XMPPStringPrep::nodeprep, stringprep_xmpp_nodeprep},
        {"nameprep", XMPPStringPrep::nameprep, stringprep_nameprep},
        {"resourceprep", XMPPStringPrep::resourceprep, stringprep_xmpp_resourceprep},
        {"saslprep", XMPPStringPrep::saslprep, stringprep_saslprep},
    };
    // Besides a few realistic strings and the empty one, every ASCII code from 1 to 127 is tried
    // alone and between a lowercase and an uppercase letter, so both case mapping and prohibitions
    // are compared.
    QStringList texts = {QString(), QStringLiteral("User.Name-1_X"), QStringLiteral("tovrin.test"),
                         QStringLiteral("Phone 7")};
    for (char16_t code = 1; code < 0x80; ++code) {
        texts.append(QString(QChar(code)));
        texts.append(QStringLiteral("a") + QChar(code) + QStringLiteral("B"));
    }
    for (const Profile& profile : profiles) {
        for (const QString& text : std::as_const(texts)) {
            // Both sides are optionals, so a refusal must meet a refusal and an accepted text must
            // match exactly.
            EXPECT_EQ(profile.prepare(text), libidn(text, profile.library))
                << profile.name << " of \"" << text.toStdString() << "\"";
        }
        // The library would stop at the NUL: the text is refused, as any other way in refuses it.
        EXPECT_FALSE(profile.prepare(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")))
            << profile.name;
    }
}

}  // namespace
}  // namespace tovrin::xmpp
