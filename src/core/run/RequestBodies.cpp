/*
 * Puts together, by plain concatenation, the texts a submission run hands to its two transfers:
 * the FFA body it makes once and posts to page after page, and the body and address of the single
 * request to the submission service. Both kinds of request share one header, and the only state
 * kept is the cached text of engine flags.
 */
#include "core/run/RequestBodies.h"

namespace {

// The service's own time-out, not the user's setting.
QString engineFlags()
{
    // Built on the first call and reused, since it depends on no argument.
    static const QString flags = [] {
        static const char *const engines[] = {
            "Acoon",        "Aeiw",       "AlltheSites",   "AlltheWeb",        "AltaVista_AU",  "AltaVista_FR",
            "AltaVista_IE", "Anzwers",    "Blu_Win",       "Canada",           "Claymont",      "Direct_Hit",
            "Entire_Web",   "EuroSeek",   "Excite",        "Excite_Australia", "Excite_UK",     "Funkycat",
            "GOeureka",     "Google",     "HotBot",        "Info_Tiger",       "Lycos",         "Lycos_UK",
            "Magellan",     "MaxiSearch", "NetSearch",     "Northern_Light",   "Scrub_The_Web", "SearchEngine",
            "Search_It",    "Spider",     "Super_Snooper", "Thunderseek",      "UKmax",         "Voila",
            "WebCrawler",   "WorldLight",
        };
        // Starts with the separator because it is appended straight after the e-mail value, giving
        // "…&&email=E&&timeout=15&&Acoon=1&&Aeiw=1…".
        QString text = QStringLiteral("&&timeout=15");
        for (const char *engine : engines)
            text += QStringLiteral("&&") + QLatin1String(engine) + QStringLiteral("=1");
        return text;
    }();
    return flags;
}

} // namespace

QString SubmitHeader()
{
    return QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
}

// The category travels under the name "section": T, U, C and E give
// "title=T&&url=U&&section=C&&email=E".
QString BuildFfaBody(const QString &title, const QString &url, const QString &category, const QString &email)
{
    return QStringLiteral("title=") + title + QStringLiteral("&&url=") + url + QStringLiteral("&&section=") + category
           + QStringLiteral("&&email=") + email;
}

QString BuildEngineBody(const QString &url, const QString &email)
{
    return QStringLiteral("submit&&url=") + url + QStringLiteral("&&email=") + email + engineFlags();
}

// The host is pasted in as it stands, so it may carry a port but must bring neither a scheme nor a
// trailing slash.
QString SubmissionServiceAddress(const QString &submissionHost)
{
    return QStringLiteral("http://") + submissionHost + QStringLiteral("/cgi-bin/submit/sitesubmitter.cgi");
}
