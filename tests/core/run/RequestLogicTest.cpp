/*
 * Checks the functions that turn site details, request states and page counts into validation
 * messages, request bodies and texts for the user. They are called directly with fixed values, so
 * no server or run is needed. Results are compared as exact strings, because the wording,
 * separators and order are what the tests hold fixed. Tables cover the validation checks and the
 * request states, and a failing row is named by its label or state number.
 */
#include "core/run/FfaStatusText.h"
#include "core/run/RequestBodies.h"
#include "core/run/SummaryText.h"
#include "core/settings/Endpoints.h"
#include "core/site/SiteValidation.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const SiteDetails Valid = sentDetails("My Site", "http://mysite.test/", "me@mysite.test", "Personal", "All about me");

// Works on a copy, so each row starts from details that pass the checks and differs only in what
// it changes.
SiteDetails with(std::function<void(SiteDetails &)> change)
{
    SiteDetails fields = Valid;
    change(fields);
    return fields;
}

} // namespace

TEST(ValidateDetails, ReportsTheFirstFailingCheckInOrder)
{
    struct Case {
        const char *what;
        SiteDetails fields;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"all given", Valid, std::nullopt},
        {"empty title", with([](auto &f) { f.title.clear(); }), "You Forgot Your Title!"},
        {"blank title passes", with([](auto &f) { f.title = " "; }), std::nullopt},
        {"default address", with([](auto &f) { f.url = "http://"; }), "You Forgot Your URL!"},
        {"empty address passes", with([](auto &f) { f.url.clear(); }), std::nullopt},
        {"capital default passes", with([](auto &f) { f.url = "HTTP://"; }), std::nullopt},
        {"empty e-mail", with([](auto &f) { f.email.clear(); }), "You Forgot Your Email"},
        {"empty description", with([](auto &f) { f.description.clear(); }), "You Forgot Your Description"},
        {"placeholder category", with([](auto &f) { f.category = "Choose A Catagory"; }), "Please Choose A Catagory"},
        {"typed category passes", with([](auto &f) { f.category = "Hobbies"; }), std::nullopt},
        {"empty category passes", with([](auto &f) { f.category.clear(); }), std::nullopt},
        {"title before e-mail", with([](auto &f) {
             f.title.clear();
             f.email.clear();
         }),
         "You Forgot Your Title!"},
        {"address before category", with([](auto &f) {
             f.url = "http://";
             f.category = "Choose A Catagory";
         }),
         "You Forgot Your URL!"},
        {"e-mail before description", with([](auto &f) {
             f.email.clear();
             f.description.clear();
         }),
         "You Forgot Your Email"},
    };
    // A row without a message expects a default Failure, which stands for details that pass.
    for (const Case &c : cases)
        EXPECT_EQ(ValidateDetails(c.fields), c.message ? Failure(*c.message) : Failure()) << c.what;
}

TEST(RequestBodies, FfaBodyCarriesTheValuesExactlyAsTyped)
{
    // Nothing is escaped: the & and = of the title and the address go out as they are, and the
    // title's last space stays before the && that separates fields.
    EXPECT_EQ(BuildFfaBody("Tom & Jerry = fun ", "http://u.test/?a=1&b=2", "Personal", "e@x.test"),
              "title=Tom & Jerry = fun &&url=http://u.test/?a=1&b=2&&section=Personal&&email=e@x.test");
    EXPECT_EQ(BuildFfaBody("", "", "", ""), "title=&&url=&&section=&&email=");
}

TEST(RequestBodies, EngineBodyStartsWithTheBareWordAndEndsWithTheFlags)
{
    const QString flags = "&&timeout=15&&Acoon=1&&Aeiw=1&&AlltheSites=1&&AlltheWeb=1&&AltaVista_AU=1&&AltaVista_FR=1"
                          "&&AltaVista_IE=1&&Anzwers=1&&Blu_Win=1&&Canada=1&&Claymont=1&&Direct_Hit=1&&Entire_Web=1"
                          "&&EuroSeek=1&&Excite=1&&Excite_Australia=1&&Excite_UK=1&&Funkycat=1&&GOeureka=1&&Google=1"
                          "&&HotBot=1&&Info_Tiger=1&&Lycos=1&&Lycos_UK=1&&Magellan=1&&MaxiSearch=1&&NetSearch=1"
                          "&&Northern_Light=1&&Scrub_The_Web=1&&SearchEngine=1&&Search_It=1&&Spider=1"
                          "&&Super_Snooper=1&&Thunderseek=1&&UKmax=1&&Voila=1&&WebCrawler=1&&WorldLight=1";
    EXPECT_EQ(BuildEngineBody("http://u.test/ a&b", "e@x.test"),
              "submit&&url=http://u.test/ a&b&&email=e@x.test" + flags);
    // One && stands before timeout and one before each of the 38 engine names, so a name lost from
    // the expected text above is noticed too.
    EXPECT_EQ(flags.count("&&"), 1 + 38);
}

TEST(RequestBodies, HeaderAndServiceAddress)
{
    EXPECT_EQ(SubmitHeader(), "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ(SubmissionServiceAddress(Endpoints::SubmissionHost(TestEnvironment::locations())),
              "http://127.0.0.1:8480/cgi-bin/submit/sitesubmitter.cgi");
}

TEST(FfaStatusText, FollowsEachStateOfTheRequest)
{
    const QString entry = "http://ffa.test/links.cgi";
    const std::pair<int, QString> cases[] = {
        {1, "looking up ip address of " + entry},
        {2, "ip address found"},
        {3, "connecting to " + entry},
        {4, "connected"},
        {5, "sending a request to " + entry},
        {6, "request sent"},
        {7, "receiving a response from " + entry},
        {8, "response received"},
        {9, "disconnecting from " + entry},
        {10, "disconnected"},
        {11, "error 7 Couldn't connect to server"},
        {12, "resquest completed - " + entry},
    };
    // Each state gets the same address and error, so the table also shows that only state 11 uses
    // the code and its text.
    for (const auto &[state, text] : cases)
        EXPECT_EQ(FfaStatusText(state, entry, 7, "Couldn't connect to server"), text) << state;
    // 0 and 13 lie just outside the states 1 to 12 and give no text at all, which differs from an
    // empty one.
    EXPECT_EQ(FfaStatusText(0, entry, 0, {}), std::nullopt);
    EXPECT_EQ(FfaStatusText(13, entry, 0, {}), std::nullopt);
}

TEST(SummaryText, NamesTheCountAndTheFixedTexts)
{
    const QString text = SummaryText(1);
    EXPECT_TRUE(text.startsWith("Your Site has been submitted to 1 pages! Your site has also been "
                                "submitted to 42 FFA networks, with over 60,000 ffa pages.\r\n\r\n"
                                "Your site has also been added to the following Search Engines:\r\n\r\n"
                                "Acoon, AltaVista AU, "));
    EXPECT_TRUE(text.endsWith("Directory SearchEngine, Thunderseek, WorldLight"));
    // Equal counts of the pair, of the line feed and of the carriage return mean that neither
    // occurs alone. The opening checked above already holds all four pairs, so the engine list
    // stays on one line.
    EXPECT_EQ(text.count("\r\n"), 4);
    EXPECT_EQ(text.count('\n'), 4);
    EXPECT_EQ(text.count('\r'), 4);
    EXPECT_TRUE(SummaryText(500).startsWith("Your Site has been submitted to 500 pages!"));
    // Large counts are written without digit grouping.
    EXPECT_TRUE(SummaryText(1234567).startsWith("Your Site has been submitted to 1234567 pages!"));
}
