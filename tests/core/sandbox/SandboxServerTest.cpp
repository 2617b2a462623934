/*
 * Checks the sandbox server through real HTTP requests: the pages and the database it serves, the
 * submissions it stores and lists, and its imitation of the IndexNow service. Ordinary pages are
 * loaded and posted through the Inet component, while IndexNow requests go through libcurl
 * directly so that the status and headers of the answer can be read. Each test starts its own
 * server, and some add faults, pages or a key before sending anything. What the server recorded is
 * then read back through its own pages or its request lists.
 */
#include "sandbox/SandboxServer.h"
#include "core/net/Inet.h"
#include "support/InetStateLog.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

using SandboxEndpoints::url;

namespace {

const QString FormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");

// Sends a form and waits for the end of the transfer, so that posts made one after another are
// stored in that order. The log is attached before Execute so that it misses no report. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void post(Inet &inet, const QString &address, const QString &body)
{
    InetStateLog log(inet);
    inet.Execute(address, QStringLiteral("POST"), body, FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
    ASSERT_EQ(log.finals[0].code, 200);
}

// Turns a failed load into the text "(failed)", so callers can search the result without handling
// an empty optional.
QString page(Inet &inet, const QString &address)
{
    return QString::fromUtf8(inet.OpenURL(address).value_or("(failed)"));
}

} // namespace

TEST(SandboxServer, ServesTheEngineDatabaseAndTheVendorPages)
{
    // The 3 sets the number of link pages: the database must list exactly pages 1 to 3, and page 4
    // must not load.
    SandboxServer server(SandboxServer::Options{3, false});
    ASSERT_TRUE(server.start());
    Inet inet;

    const std::string base = server.baseUrl();
    EXPECT_EQ(inet.OpenURL(url(server, "/-update-/a-cgi.txt")),
              QByteArray::fromStdString(base + "/ffa/1/links.cgi\r\n" + base + "/ffa/2/links.cgi\r\n" + base
                                        + "/ffa/3/links.cgi\r\n"));
    for (const char *path : {"/", "/tour.htm", "/3_5_6.htm"})
        EXPECT_TRUE(page(inet, url(server, path)).contains("Velocast")) << path;
    EXPECT_FALSE(inet.OpenURL(url(server, "/ffa/4/")).has_value()) << "only three pages";
}

TEST(SandboxServer, ShowsEachPagesLinksNewestFirstAndEverySubmission)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    Inet inet;

    // Fields are separated by a double ampersand, so the single one in the title must remain part
    // of its value. The angle brackets check that stored text is escaped when it is shown.
    post(inet, url(server, "/ffa/2/links.cgi"),
         QStringLiteral("title=First & <best>&&url=http://one.example/&&section=Personal&&email=a@one.example"));
    post(inet, url(server, "/ffa/2/links.cgi"),
         QStringLiteral("title=Second&&url=http://two.example/&&section=Business&&email=b@two.example"));
    post(inet, url(server, "/cgi-bin/submit/sitesubmitter.cgi"),
         QStringLiteral("submit&&url=http://one.example/&&email=a@one.example&&timeout=15&&Google=1"));

    const QString ffa = page(inet, url(server, "/ffa/2/"));
    EXPECT_TRUE(ffa.contains("First &amp; &lt;best&gt;"));
    EXPECT_FALSE(ffa.contains("<best>"));
    // The second post must stand above the first one on the page.
    EXPECT_LT(ffa.indexOf("Second"), ffa.indexOf("First"));
    EXPECT_TRUE(ffa.contains("<b>section</b>: Business"));
    EXPECT_FALSE(page(inet, url(server, "/ffa/1/")).contains("one.example"));

    const QString all = page(inet, url(server, "/submissions"));
    EXPECT_TRUE(all.contains("<b>Google</b>: 1"));
    // The third post went to the service's address, so page 2 still counts two links.
    EXPECT_TRUE(all.contains("Page 2</a>: 2 links"));
    EXPECT_TRUE(all.contains("Second"));
}

TEST(SandboxServer, GeneratesABodyOfTheGivenLengthWithOrWithoutAnnouncingIt)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    // More than one piece of the pattern, and not a whole number of its lines.
    const std::size_t length = 200'001;
    server.setFault("/announced", {.generatedBytes = length});
    // Sent in chunks, the answer carries no length in advance, so the client learns where it ends
    // only from the transfer itself. Both ways must deliver the same number of bytes.
    server.setFault("/chunked", {.chunked = true, .generatedBytes = length});
    for (const char *path : {"/announced", "/chunked"}) {
        SCOPED_TRACE(path);
        Inet inet;
        const std::optional<QByteArray> body = inet.OpenURL(url(server, path));
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(std::size_t(body->size()), length);
        EXPECT_TRUE(body->startsWith("http://127.0.0.1/ffa/generated/links.cgi\r\nhttp://"));
    }
    EXPECT_EQ(server.requestCount(), 2u);
}

namespace {

// Sixteen characters, long enough to be accepted as a key; the listing test also relies on that
// length.
const std::string IndexNowKey = "0123456789abcdef";

// One HTTP answer. A status of 0 means that none was received.
struct Reply {
    long status = 0;
    std::string headers;
    std::string body;
};

// A blocking POST through libcurl, which also hands out the answer's headers.
Reply postJson(const std::string &address, const std::string &body,
               const std::string &contentType = "application/json; charset=utf-8")
{
    Reply reply;
    CURL *curl = curl_easy_init();
    curl_slist *headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    // The plus sign converts the lambda to a plain function pointer, which is needed because
    // curl_easy_setopt takes variable arguments and would otherwise be passed the closure object.
    // Returning less than the size received would make libcurl abort the transfer.
    const auto append = +[](char *data, size_t size, size_t count, void *to) {
        static_cast<std::string *>(to)->append(data, size * count);
        return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer and makes the request a POST; the body must therefore stay
    // alive until the transfer is done, which the reference parameter ensures here.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Bypasses any proxy named in the environment, so that the request goes straight to the local
    // server.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // It also lets the clean-up below run after a failure.
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The header list is not copied by libcurl either, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

std::string indexNowBody(const std::string &host, const std::string &keyLocation, const std::string &urls,
                         const std::string &key = IndexNowKey)
{
    // The parts are inserted as they are, without escaping. The caller supplies the inside of the
    // array as ready JSON, so "1,2" gives "urlList":[1,2] and an empty string gives an empty list.
    return R"({"host":")" + host + R"(","key":")" + key + R"(","keyLocation":")" + keyLocation + R"(","urlList":[)"
           + urls + "]}";
}

} // namespace

TEST(SandboxServer, IndexNowAnswersLikeTheServiceForEveryKindOfFault)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.serveIndexNowKey(IndexNowKey));
    // A key file that loads correctly but contains a different key, for the last case of the
    // table.
    server.setPage("/other.txt", "fedcba9876543210");
    const std::string base = server.baseUrl();
    const std::string port = std::to_string(server.port());
    const std::string keyFile = base + "/" + IndexNowKey + ".txt";
    // Includes its own quotation marks, since it is placed in the JSON array as it is. The name
    // hides the helper function page() within this test.
    const std::string page = "\"" + base + "/a\"";
    std::string tooMany;
    // Runs from 0 to 10,000 inclusive, which makes 10,001 addresses, one above the limit of
    // 10,000. The comma goes before each address except the first, so the list remains valid JSON
    // and only its length is at fault.
    for (int i = 0; i <= 10'000; ++i)
        tooMany += (i ? ",\"" : "\"") + base + "/" + std::to_string(i) + "\"";

    // The expected answers fall into three groups: 400 for a request that is malformed, 422 for
    // addresses or a key file that do not belong to the host, and 403 for a key that could not be
    // confirmed.
    const struct {
        const char *what;
        std::string body;
        std::string contentType;
        long status;
    } cases[] = {
        {"form content type", indexNowBody("127.0.0.1", keyFile, page), "application/x-www-form-urlencoded", 400},
        {"no JSON", "host=127.0.0.1", "application/json", 400},
        {"an array", "[]", "application/json", 400},
        {"no urlList", R"({"host":"127.0.0.1","key":")" + IndexNowKey + "\"}", "application/json", 400},
        {"numbers in urlList", indexNowBody("127.0.0.1", keyFile, "1,2"), "application/json", 400},
        {"empty urlList", indexNowBody("127.0.0.1", keyFile, ""), "application/json", 400},
        {"10,001 addresses", indexNowBody("127.0.0.1", keyFile, tooMany), "application/json", 400},
        {"short key", indexNowBody("127.0.0.1", base + "/short.txt", page, "short"), "application/json", 400},
        {"keyLocation a number",
         R"({"host":"127.0.0.1","key":")" + IndexNowKey + R"(","keyLocation":1,"urlList":[)" + page + "]}",
         "application/json", 400},
        {"address on another host", indexNowBody("127.0.0.1", keyFile, "\"http://localhost:" + port + "/a\""),
         "application/json", 422},
        {"no web address", indexNowBody("127.0.0.1", keyFile, R"x("javascript:alert(1)")x"), "application/json", 422},
        {"key file on another host",
         indexNowBody("127.0.0.1", "http://localhost:" + port + "/" + IndexNowKey + ".txt", page), "application/json",
         422},
        {"key file beyond loopback",
         indexNowBody("www.example.com", "http://www.example.com/" + IndexNowKey + ".txt",
                      R"("http://www.example.com/a")"),
         "application/json", 403},
        {"key file over https",
         indexNowBody("127.0.0.1", "https://127.0.0.1:" + port + "/" + IndexNowKey + ".txt", page), "application/json",
         403},
        {"no keyLocation: https at the root",
         R"({"host":"127.0.0.1","key":")" + IndexNowKey + R"(","urlList":[)" + page + "]}", "application/json", 403},
        {"key file missing", indexNowBody("127.0.0.1", base + "/missing.txt", page), "application/json", 403},
        {"key file holds another key", indexNowBody("127.0.0.1", base + "/other.txt", page), "application/json", 403},
    };
    for (const auto &c : cases)
        EXPECT_EQ(postJson(base + "/indexnow", c.body, c.contentType).status, c.status) << c.what;

    // Only the key files on this server were fetched.
    for (const auto &request : server.requests()) {
        // The list also holds the posts made above, so only GET requests are fetches of a key
        // file.
        if (request.method == "GET") {
            EXPECT_TRUE(request.path == "/missing.txt" || request.path == "/other.txt") << request.path;
        }
    }
}

TEST(SandboxServer, IndexNowAcceptsAKeyFirstAndThenSubmitsAndListsWhatItReceived)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.serveIndexNowKey(IndexNowKey));
    const std::string base = server.baseUrl();
    const std::string body = indexNowBody("127.0.0.1", base + "/" + IndexNowKey + ".txt",
                                          "\"" + base + "/a\",\"" + base + "/b?x=1&y=2\"");

    // The same body is sent twice: a key seen for the first time is answered with 202, and once it
    // has been accepted the next submission gets 200.
    EXPECT_EQ(postJson(base + "/indexnow", body).status, 202);
    EXPECT_EQ(postJson(base + "/indexnow", body).status, 200);

    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].answer.status, 200);
    EXPECT_EQ(received[1].urls, (std::vector<std::string>{base + "/a", base + "/b?x=1&y=2"}));

    Inet inet;
    const QString all = page(inet, url(server, "/submissions"));
    EXPECT_TRUE(all.contains("<h2>IndexNow submissions</h2>"));
    EXPECT_TRUE(all.contains("<b>answer</b>: 202 Accepted"));
    // The page shows the first four characters of the key and its length, here 0123 and 16.
    EXPECT_TRUE(all.contains("<b>key</b>: 0123… (16 characters)"));
    // The search text ends in a space, so an address in which the key is followed by .txt would
    // not match it.
    EXPECT_FALSE(all.contains(QString::fromStdString(IndexNowKey) + " ")) << "the key is shown only in part";
    EXPECT_TRUE(all.contains("/b?x=1&amp;y=2"));
}

TEST(SandboxServer, ServesOnlyWellFormedKeyFilesAndSendsRetryAfterWithAFault)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.serveIndexNowKey(IndexNowKey));
    // A key becomes part of a path on the server, so one with dots and slashes is refused, as is
    // one of only five characters.
    EXPECT_FALSE(server.serveIndexNowKey("../../etc/passwd"));
    EXPECT_FALSE(server.serveIndexNowKey("short"));
    Inet inet;
    EXPECT_EQ(inet.OpenURL(url(server, "/" + IndexNowKey + ".txt")), QByteArray::fromStdString(IndexNowKey));

    server.setFault("/indexnow", {.status = 429, .retryAfter = "120"});
    // The fault takes precedence over the endpoint's own checks: the empty object names no host or
    // key, and yet the answer is 429.
    const Reply reply = postJson(server.baseUrl() + "/indexnow", "{}");
    EXPECT_EQ(reply.status, 429);
    // Including the line end in the search makes sure that the header's value is exactly 120 and
    // not merely begins with it.
    EXPECT_NE(reply.headers.find("Retry-After: 120\r\n"), std::string::npos) << reply.headers;
}
