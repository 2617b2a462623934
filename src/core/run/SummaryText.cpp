/*
 * Sets the page count into an otherwise constant summary text and returns it, keeping no state.
 * The number is written in plain decimal digits with no grouping, so 12500 appears as "12500", and
 * it is not checked: 0 still yields the whole text. Lines are parted by CR LF pairs, doubled where
 * a blank line is wanted.
 */
#include "core/run/SummaryText.h"

QString SummaryText(qsizetype pageCount)
{
    // The networks sentence and the engine names are fixed texts; only the count varies.
    return QStringLiteral("Your Site has been submitted to ") + QString::number(pageCount)
           + QStringLiteral(" pages! Your site has also been submitted to 42 FFA networks, with "
                            "over 60,000 ffa pages.\r\n\r\n"
                            "Your site has also been added to the following Search Engines:\r\n\r\n"
                            "Acoon, AltaVista AU, Blu Win, Entire Web, Excite UK, Googley, Lycos UK, "
                            "NetSearch, Search It, UKmax, Aeiwi, AltaVista FR, Canada, EuroSeek, "
                            "Funkycat, HotBot, Magellan, Northern Light, Spider, Voila, AlltheSites, "
                            "AltaVista IE, Claymont, Excite, GOeureka, Info Tiger, MaxiSearch, "
                            "Scrub The Web, Super Snooper, WebCrawler, AlltheWeb, Anzwers, Direct Hit, "
                            "Excite Australia, Google, Lycos, National, Directory SearchEngine, "
                            "Thunderseek, WorldLight");
}
