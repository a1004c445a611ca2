/*
 * Checks isolatedText, which removes control and direction characters from a member's text, cuts
 * each run of combining marks down to MaximumCombiningMarksPerCharacter, and wraps text holding
 * right-to-left letters between FSI and PDI. With a positions vector, it also reports where each
 * input character ends up in the result. The last test checks that a Label given the raw text
 * measures, draws and gives screen readers exactly what a Label given the cleaned text does.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPainter>

#include "platform/ui/text/IsolatedText.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/AccessibilityTestSupport.h"
#include "support/TestSupport.h"

namespace tovrin::ui {
namespace {

const QChar FSI(0x2068);
const QChar PDI(0x2069);
const QString RightToLeftOverride = QString(QChar(0x202E));
const QString Hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");

// Builds count copies of one combining mark after nothing, so callers append it to a base letter;
// 10000 of them goes far past MaximumCombiningMarksPerCharacter.
QString marks(int count) {
    return QString(count, QChar(0x0301));
}

struct Case {
    const char* name;
    QString text;
    QString shown;
};

TEST(IsolatedText, AMembersTextLosesControlsAndDirectionsAndRightToLeftOnesAreIsolated) {
    // The stray-isolate case shows an input PDI is removed like other isolates, so the only PDI
    // left is the one appended at the end. The mark cases show the cap counts per base character:
    // e loses 9,990-odd marks, and f, with 9, still gets cut to the same maximum.
    const Case cases[] = {
        {"plain text stays as it is", QStringLiteral("Robin, 30"), QStringLiteral("Robin, 30")},
        {"line breaks stay", QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo")},
        {"other controls go", QStringLiteral("a\tb\rc\u0007d\u0000e"), QStringLiteral("abcde")},
        {"an override goes", RightToLeftOverride + QStringLiteral("nibor"), QStringLiteral("nibor")},
        {"embeddings and isolates go", QStringLiteral("\u202Aa\u202Cb\u2066c\u2069d\u2067e\u2068f"),
         QStringLiteral("abcdef")},
        {"right-to-left letters are isolated", Hebrew + QStringLiteral(" 30"), FSI + Hebrew + " 30" + PDI},
        {"a stray closing isolate cannot end the isolate", Hebrew + PDI + QStringLiteral("x"),
         FSI + Hebrew + "x" + PDI},
        {"a few marks stay", QStringLiteral("e") + marks(3), QStringLiteral("e") + marks(3)},
        {"a run of marks is cut", QStringLiteral("e") + marks(10000) + QStringLiteral("f") + marks(9),
         QStringLiteral("e") + marks(MaximumCombiningMarksPerCharacter) + QStringLiteral("f") +
             marks(MaximumCombiningMarksPerCharacter)},
        {"characters beyond the first plane stay whole", QStringLiteral("\U0001F600\u0007\U0001F600"),
         QStringLiteral("\U0001F600\U0001F600")},
    };
    for (const Case& each : cases) {
        // Names the failing case in the output, since every case shares the one EXPECT line.
        SCOPED_TRACE(each.name);
        EXPECT_EQ(isolatedText(each.text), each.shown);
    }
}

TEST(IsolatedText, PositionsFollowEachCharacterToWhereItStands) {
    std::vector<int> positions;
    // The input is six UTF-16 units: a, a bell, then four Hebrew letters. positions gets one entry
    // per input unit plus one for the end of the text, hence 7.
    const QString shown = isolatedText(QStringLiteral("a\u0007") + Hebrew, &positions);
    ASSERT_EQ(positions.size(), std::size_t(7));
    EXPECT_EQ(shown.mid(positions[0], 1), "a");
    // The bell at index 1 is dropped, yet positions[2] must still land on the first Hebrew letter,
    // with the run unbroken after it.
    EXPECT_EQ(shown.mid(positions[2], 4), Hebrew);
    // The end position maps to the index of the closing PDI, so an end of text falls inside the
    // isolate rather than after it.
    EXPECT_EQ(positions[6], shown.size() - 1);
}

// Fills with opaque white before rendering, so both labels start from identical pixels and QImage
// equality compares only what they drew.
QImage drawn(Label& label) {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

// A name with an override or thousands of marks is drawn as the same name without them, and a
// screen reader hears it the same way.
TEST(IsolatedText, LabelsShowAndSpeakAMembersTextCleaned) {
    // Screen-reader checks need accessibility turned on; the test stops at once if it cannot be.
    ASSERT_TRUE(test::activateAccessibility());
    const Case cases[] = {
        {"an override", QStringLiteral("Robin ") + RightToLeftOverride + QStringLiteral("sent you"),
         QStringLiteral("Robin sent you")},
        {"a bell and an escape", QStringLiteral("Ro\u0007bin\u001B[2J"), QStringLiteral("Robin[2J")},
        {"ten thousand marks", QStringLiteral("Robi") + QStringLiteral("n") + marks(10000),
         QStringLiteral("Robi") + QStringLiteral("n") + marks(MaximumCombiningMarksPerCharacter)},
    };
    Window window(nullptr);
    window.show();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A fresh pair for each case, deleted at its end, so labels from earlier cases do not stay
        // in the window and overlap the next drawing.
        auto* hostile = new Label(each.text);
        auto* clean = new Label(each.shown);
        for (Label* label : {hostile, clean}) {
            // Both labels get the same line setting and frame, so any difference in size or pixels
            // can only come from the text.
            label->setNumberOfLines(0);
            label->setFrame(QRectF(10, 40, 300, 120));
            window.addSubview(label);
        }
        EXPECT_EQ(hostile->sizeThatFits(QSizeF(300, 0)), clean->sizeThatFits(QSizeF(300, 0)));
        EXPECT_EQ(drawn(*hostile), drawn(*clean));
        // Only the hostile label is queried: its accessible name must be the cleaned text, not the
        // text it was given.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(hostile)->text(QAccessible::Name), each.shown);
        delete hostile;
        delete clean;
    }
}

}  // namespace
}  // namespace tovrin::ui
