/*
 * Checks that singleLineText turns each line break into one space and leaves other characters
 * alone.
 */
#include "core/text/SingleLineText.h"

#include <gtest/gtest.h>

TEST(SingleLineText, EachLineBreakBecomesOneSpaceAndNothingIsLost)
{
    struct Case {
        QString text;
        QString line;
    };
    // CR LF counts as one break but LF CR as two, so "\n\r\r\n" holds three. Tabs and U+2028 are
    // not treated as breaks.
    const Case cases[] = {
        {"First line\r\nSecond line", "First line Second line"},
        {"cr\ronly", "cr only"},
        {"lf\nonly", "lf only"},
        {"\n\r\r\n", "   "},
        {"two\r\n\r\nbreaks", "two  breaks"},
        {"ends with a break\r", "ends with a break "},
        {"LF then CR\n\r", "LF then CR  "},
        {QString::fromUtf8("caf\u00e9\u2028tab\tstays"), QString::fromUtf8("caf\u00e9\u2028tab\tstays")},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(singleLineText(c.text), c.line) << c.text.toStdString();
}
