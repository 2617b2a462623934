/*
 * Drives a page schedule by hand, without any network, to pin down which page it hands out next
 * while some hosts are still busy. Each test builds an engine list from host names, then mixes
 * calls of next(), which gives a position counted from 0 or nothing, with finished(), which frees
 * that page's host. The schedule carries state from one call to the next, so the order of the
 * steps decides the result.
 */
#include "core/run/PageSchedule.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

EngineList pagesOn(const QStringList &hosts)
{
    QStringList addresses;
    // The index goes into each address, so two pages on one host still differ.
    for (qsizetype i = 0; i < hosts.size(); ++i)
        addresses.append(hosts[i].isEmpty() ? QStringLiteral("not an address %1").arg(i)
                                            : QStringLiteral("http://%1/ffa/%2").arg(hosts[i]).arg(i));
    return EngineList::fromAddresses(addresses);
}

// Steps of a schedule: a number finishes that page, -1 takes the next page.
constexpr int Take = -1;

// With hosts a, a, b the first two takes give 0 and 2, the third gives nothing because page 1
// waits for page 0, and only finishing 0 lets 1 out.
struct Case {
    const char *name;
    QStringList hosts;
    std::vector<int> steps;
    // What each Take gives, in order; -1 for nothing.
    std::vector<int> taken;
};

} // namespace

TEST(PageSchedule, StartsTheFirstPageWhoseHostIsFree)
{
    const Case cases[] = {
        {"distinct hosts in list order", {"a", "b", "c"}, {Take, Take, Take, Take}, {0, 1, 2, -1}},
        {"a busy host's next page waits, later hosts go first",
         {"a", "a", "b"},
         {Take, Take, Take, 0, Take, Take},
         {0, 2, -1, 1, -1}},
        {"a page that waited goes before pages after it",
         {"a", "b", "a", "c", "d"},
         {Take, Take, Take, 0, Take, Take},
         {0, 1, 3, 2, 4}},
        {"host names are one host whatever their case and path",
         {"Example.TEST", "example.test:80", "other.test"},
         {Take, Take, 0, Take, Take},
         {0, 2, 1, -1}},
        {"addresses without a host count as one host", {"", "", "a"}, {Take, Take, 0, Take}, {0, 2, 1}},
        {"one host only: one page at a time, in order",
         {"a", "a", "a"},
         {Take, Take, 0, Take, 1, Take, 2, Take},
         {0, -1, 1, 2, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EngineList pages = pagesOn(c.hosts);
        PageSchedule schedule(pages);
        std::vector<int> taken;
        for (const int step : c.steps) {
            if (step == Take) {
                const auto position = schedule.next();
                taken.push_back(position ? int(*position) : -1);
            } else {
                schedule.finished(step);
            }
        }
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(PageSchedule, IsExhaustedOnlyOnceEveryPageWasHandedOut)
{
    const EngineList pages = pagesOn({"a", "a", "b"});
    PageSchedule schedule(pages);
    EXPECT_FALSE(schedule.exhausted());
    EXPECT_EQ(schedule.next(), 0);
    EXPECT_EQ(schedule.next(), 2);
    EXPECT_EQ(schedule.next(), std::nullopt);
    // Every page was looked at, but page 1 still waits for its host.
    EXPECT_FALSE(schedule.exhausted());
    schedule.finished(0);
    EXPECT_EQ(schedule.next(), 1);
    // Pages 1 and 2 are still unfinished here: exhausted() speaks of handing out, not of
    // finishing.
    EXPECT_TRUE(schedule.exhausted());
}
