/*
 * Checks that versionLabelText() joins the three numbers with dots after "Version ", without
 * padding, grouping or dropped zeros: 12, 105 and 1000 give "Version 12.105.1000".
 */
#include "core/base/VersionLabel.h"

#include <gtest/gtest.h>

TEST(VersionLabel, ShowsEachPartInPlainDecimal)
{
    struct Case {
        int major, minor, revision;
        const char *text;
    };
    const Case cases[] = {
        {3, 5, 6, "Version 3.5.6"},
        {3, 0, 0, "Version 3.0.0"},
        {3, 10, 10, "Version 3.10.10"},
        {0, 0, 10, "Version 0.0.10"},
        {12, 105, 1000, "Version 12.105.1000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(versionLabelText(c.major, c.minor, c.revision), c.text);
}
