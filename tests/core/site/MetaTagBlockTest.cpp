/*
 * Compares buildMetaTagBlock() with complete expected texts and checks its line ends. Three fixed
 * comment lines, three tags and a closing comment make seven lines.
 */
#include "core/site/MetaTagBlock.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Opening ends with a line break and Closing begins with one, so the tags of a case carry none at
// either end.
const QString Opening = QStringLiteral("<!-- These meta tags are made with Meta Tag Builder by Velocast -->\r\n"
                                       "<!-- Place this between the <head> and </head> tags -->\r\n"
                                       "<!-- Start of Meta Tag Generation -->\r\n");
const QString Closing = QStringLiteral("\r\n<!-- End of Meta Tag Generation -->");

} // namespace

TEST(MetaTagBlock, BuildsSevenLinesWithTheValuesAsCharacterReferences)
{
    struct Case {
        QString title, keywords, description;
        QString tags;
    };
    // Ampersands, angle brackets and double quotes are escaped, apostrophes are not, and text that
    // already looks escaped is escaped once more. The 100%1 must survive: filling the values in
    // with chained QString::arg() calls could take its %1 for a placeholder.
    const Case cases[] = {
        {"", "", "",
         "<meta name=\"title\" content=\"\">\r\n"
         "<meta name=\"keywords\" content=\"\">\r\n"
         "<meta name=\"description\" content=\"\">"},
        {" My  Site ", "word1, word2, word3", "A site about things.",
         "<meta name=\"title\" content=\" My  Site \">\r\n"
         "<meta name=\"keywords\" content=\"word1, word2, word3\">\r\n"
         "<meta name=\"description\" content=\"A site about things.\">"},
        {"Tom & \"Jerry\"", "<b>bold</b>", "a > b & c < d, 'single' 100%1",
         "<meta name=\"title\" content=\"Tom &amp; &quot;Jerry&quot;\">\r\n"
         "<meta name=\"keywords\" content=\"&lt;b&gt;bold&lt;/b&gt;\">\r\n"
         "<meta name=\"description\" content=\"a &gt; b &amp; c &lt; d, 'single' 100%1\">"},
        {"&amp; already", "\u00e9t\u00e9", "",
         "<meta name=\"title\" content=\"&amp;amp; already\">\r\n"
         "<meta name=\"keywords\" content=\"\u00e9t\u00e9\">\r\n"
         "<meta name=\"description\" content=\"\">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(buildMetaTagBlock(c.title, c.keywords, c.description), Opening + c.tags + Closing);
    }
}

TEST(MetaTagBlock, JoinsTheLinesWithCrLfAndEndsWithoutOne)
{
    const QString block = buildMetaTagBlock("t", "k", "d");

    // Seven pieces mean six CR LF pairs; with exactly six of each character there is no lone CR or
    // LF.
    EXPECT_EQ(block.split("\r\n").size(), 7);
    EXPECT_EQ(block.count('\n'), 6);
    EXPECT_EQ(block.count('\r'), 6);
    EXPECT_TRUE(block.endsWith("<!-- End of Meta Tag Generation -->"));
}
