#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <thread>

// Opens the history once at the program's start, on a thread of its own, so that a run whose
// process was killed is marked 'interrupted' then (see InterruptedRuns) rather than only when
// the next run starts or a records window opens. Nothing waits for it: the first window shows
// at once, and a history that cannot be opened now is reported by whoever uses it later.
class InterruptedRunsAtStart
{
public:
    // Opening waits at most SQLite's busy time-out per statement; only a disk that hangs
    // outlasts this, and the program then ends without waiting any longer.
    static constexpr std::chrono::milliseconds EndWait = std::chrono::seconds(10);

    explicit InterruptedRunsAtStart(const QString &databasePath);
    // Waits a bounded time for the check to end.
    ~InterruptedRunsAtStart();
    InterruptedRunsAtStart(const InterruptedRunsAtStart &) = delete;
    InterruptedRunsAtStart &operator=(const InterruptedRunsAtStart &) = delete;

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
