/*
 * Checks LongText. beginning keeps text of up to ShownLength UTF-16 units as it is, and cuts
 * longer text to at most that many units plus an ellipsis, stepping back rather than splitting a
 * surrogate pair. shown joins such a beginning to a prompt after a blank line. page and
 * numberOfPages split text into pages of a given length, likewise without splitting a pair.
 */
#include <gtest/gtest.h>

#include "platform/ui/text/LongText.h"

namespace tovrin::ui {
namespace {

TEST(LongText, ABeginningEndsAtAWholeCharacter) {
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString text;
        QString bounded;
    } cases[] = {
        {"short, as it is", QStringLiteral("Leon"), QStringLiteral("Leon")},
        {"at the bound, as it is", QString(LongText::ShownLength, QLatin1Char('a')),
         QString(LongText::ShownLength, QLatin1Char('a'))},
        {"one over, cut", QString(LongText::ShownLength + 1, QLatin1Char('a')),
         QString(LongText::ShownLength, QLatin1Char('a')) + QStringLiteral("…")},
        {"a pair across the bound, kept out whole",
         QString(LongText::ShownLength - 1, QLatin1Char('a')) + emoji + QStringLiteral("b"),
         QString(LongText::ShownLength - 1, QLatin1Char('a')) + QStringLiteral("…")},
        {"a megabyte, cut", QString(1 << 20, QLatin1Char('x')),
         QString(LongText::ShownLength, QLatin1Char('x')) + QStringLiteral("…")},
    };
    // In the pair case the emoji's two units sit at ShownLength-1 and ShownLength. A cut at
    // ShownLength would keep half of it, so the cut falls back to ShownLength-1 units, before the
    // emoji.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(LongText::beginning(each.text), each.bounded);
    }
    // The third argument is the bound: 3 keeps abc of abcdef, then come the ellipsis, a blank line
    // and the prompt.
    EXPECT_EQ(LongText::shown(QStringLiteral("abcdef"), QStringLiteral("Tap to read"), 3),
              QStringLiteral("abc…\n\nTap to read"));
}

TEST(LongText, PagesCoverTheTextWithoutSplittingACharacter) {
    const QString emoji = QStringLiteral("\U0001F600");
    const QString text = QString(4, QLatin1Char('a')) + emoji + QString(3, QLatin1Char('b'));
    // The text is 4 a's, an emoji in units 4 and 5, then 3 b's: 9 units. A 5-unit page would end
    // between the emoji's halves, so page 0 stops after 4 units and page 1 takes the remaining 5.
    ASSERT_EQ(LongText::numberOfPages(text, 5), 2);
    EXPECT_EQ(LongText::page(text, 0, 5), QString(4, QLatin1Char('a')));
    EXPECT_EQ(LongText::page(text, 1, 5), emoji + QString(3, QLatin1Char('b')));
    // A page index past the last yields an empty string, and empty text still counts as one page.
    EXPECT_EQ(LongText::page(text, 2, 5), QString());
    EXPECT_EQ(LongText::numberOfPages(QString()), 1);
}

}  // namespace
}  // namespace tovrin::ui
