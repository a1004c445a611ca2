/*
 * Tests withoutControlCharacters, which keeps line breaks and tabs in a readable form and drops
 * every other control character. It is checked in two modes: breaks kept, or everything on one
 * line.
 */
#include "platform/foundation/ControlCharacters.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// What a text written by the member keeps of its control characters, on several lines and on one.
TEST(ControlCharacters, LineBreaksAndTabsStayAsTheEyeReadsThemAndNothingElseDoes) {
    struct Case {
        const char* name;
        QString text;
        QString kept;
        QString oneLine;
    };
    // Each tab becomes one space when breaks are kept. On one line, any run of tabs or breaks
    // collapses to a single space: "\t\t\t" gives one space and "\n\n" gives one space. CR LF
    // counts as a single break, and CR, VT, FF and U+0085 are normalised to "\n". NUL, ESC, DEL
    // and U+009B are removed while the printable "[0m" stays, and U+2028 passes through unchanged.
    const Case cases[] = {
        {"plain", "Sam Jones", "Sam Jones", "Sam Jones"},
        {"tabs typed before a name", "\t\t\tnew10b", "   new10b", " new10b"},
        {"a pasted table row", "a\tb\r\nc\td", "a b\nc d", "a b c d"},
        {"each kind of break", "1\n2\r3\r\n4\v5\f6" + QString(QChar(0x85)) + "7", "1\n2\n3\n4\n5\n6\n7",
         "1 2 3 4 5 6 7"},
        {"two breaks in a row", "a\n\nb", "a\n\nb", "a b"},
        {"other controls go", QString("a") + QChar(0) + "b\x01\x1b[0m\x7f" + QChar(0x9b) + "c", "ab[0mc",
         "ab[0mc"},
        {"nothing but controls", "\x01\x02", "", ""},
        {"beyond the controls", QString::fromUtf8("é ü 😀\u2028"), QString::fromUtf8("é ü 😀\u2028"),
         QString::fromUtf8("é ü 😀\u2028")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both modes are checked on the same text, so one case fixes both results.
        EXPECT_EQ(withoutControlCharacters(c.text, LineBreaks::Kept), c.kept);
        EXPECT_EQ(withoutControlCharacters(c.text, LineBreaks::AsSpaces), c.oneLine);
    }
}

}  // namespace
}  // namespace tovrin
