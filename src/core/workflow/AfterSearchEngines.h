#pragma once

#include <optional>
#include <utility>

// When a notice after Submit! may go out: the run has completed and its search-engine request
// has ended, whichever of the two comes last. The settings are those read as the run ended,
// kept until that request ends.
template<typename Settings> class AfterSearchEngines
{
public:
    // A new run: nothing due, its search-engine request still to come.
    void runStarted()
    {
        m_due.reset();
        m_searchEnginesEnded = false;
    }
    // The settings when they may go now; otherwise they wait for searchEnginesEnded().
    std::optional<Settings> runCompleted(Settings settings)
    {
        if (m_searchEnginesEnded)
            return settings;
        m_due = std::move(settings);
        return std::nullopt;
    }
    // The settings of a completed run that waited for this.
    std::optional<Settings> searchEnginesEnded()
    {
        m_searchEnginesEnded = true;
        return std::exchange(m_due, std::nullopt);
    }
    bool isWaiting() const { return m_due.has_value(); }
    // Forgets what waited; whether something did.
    bool cancel() { return std::exchange(m_due, std::nullopt).has_value(); }

private:
    bool m_searchEnginesEnded = false;
    std::optional<Settings> m_due;
};
