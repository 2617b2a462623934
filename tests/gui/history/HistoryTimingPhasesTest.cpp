/*
 * Checks how TimingPhases splits a target's measured times into lookup, connect, TLS, waiting and
 * receiving, and how it puts them into words. Each case is turned into a TargetRecord by targetOf,
 * which then goes through durations and describe.
 */
#include "core/history/TargetRecord.h"
#include "gui/history/TimingPhases.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The five times are marks counted from the start of the request, not lengths, and one without a
// value was not measured. The expected durations stand in the order of the phases. A null
// description skips the check of the text.
struct Case {
    const char *what;
    const char *address;
    std::optional<double> lookup, connect, tls, firstByte, total;
    TimingPhases::Durations expected;
    const char *described;
};

TargetRecord targetOf(const Case &c)
{
    TargetRecord target;
    target.address = QString::fromLatin1(c.address);
    target.nameLookupMs = c.lookup;
    target.connectMs = c.connect;
    target.tlsMs = c.tls;
    target.firstByteMs = c.firstByte;
    target.totalMs = c.total;
    return target;
}

constexpr std::nullopt_t none = std::nullopt;

} // namespace

TEST(HistoryTimingPhases, EachPhaseTakesTheTimeBetweenItsEndAndTheEndOfTheOneBefore)
{
    // For the HTTPS case the marks 1, 3, 8, 10 and 12 give 1, 2, 5, 2 and 2. When a mark is
    // missing, the phase that was under way takes the time left: the refused connection gets 4 - 1
    // = 3 ms. A TLS mark of 0 is ignored for plain HTTP, but for HTTPS it means an unfinished
    // handshake, which gets 30 - 2 = 28 ms.
    const Case cases[] = {
        {"plain HTTP answered",
         "http://a.example/",
         1,
         3,
         none,
         10,
         12,
         {1, 2, 0, 7, 2},
         "lookup 1.0 ms, connect 2.0 ms, waiting 7.0 ms, receiving 2.0 ms"},
        {"plain HTTP with TLS reported as 0", "http://a.example/", 1, 3, 0, 10, 12, {1, 2, 0, 7, 2}, nullptr},
        {"HTTPS answered",
         "HTTPS://a.example/",
         1,
         3,
         8,
         10,
         12,
         {1, 2, 5, 2, 2},
         "lookup 1.0 ms, connect 2.0 ms, TLS 5.0 ms, waiting 2.0 ms, receiving 2.0 ms"},
        {"connection refused",
         "http://a.example/",
         1,
         none,
         none,
         none,
         4,
         {1, 3, 0, 0, 0},
         "lookup 1.0 ms, connect 3.0 ms"},
        {"no answer in time",
         "http://a.example/",
         1,
         2,
         none,
         none,
         5000,
         {1, 1, 0, 4998, 0},
         "lookup 1.0 ms, connect 1.0 ms, waiting 4998 ms"},
        {"TLS handshake that never ended", "https://a.example/", 1, 2, 0, none, 30, {1, 1, 28, 0, 0}, nullptr},
        {"loopback fractions",
         "http://127.0.0.1/",
         0.01,
         0.05,
         none,
         0.12,
         0.15,
         {0.01, 0.04, 0, 0.07, 0.03},
         "lookup 0.010 ms, connect 0.040 ms, waiting 0.070 ms, receiving 0.030 ms"},
        {"never measured", "http://a.example/", none, none, none, none, none, {0, 0, 0, 0, 0}, "no times measured"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TimingPhases::Durations spent = TimingPhases::durations(targetOf(c));
        // Differences such as 0.05 - 0.01 are not exact in binary, so a tiny tolerance is allowed.
        for (int phase = 0; phase < TimingPhases::Count; ++phase)
            EXPECT_NEAR(spent[phase], c.expected[phase], 1e-9) << phase;
        if (c.described) {
            EXPECT_EQ(TimingPhases::describe(targetOf(c)), QString::fromLatin1(c.described));
        }
    }
}
