/*
 * Ties the record's fields to line positions through one table of member pointers. Writing and
 * reading both walk that table, so they cannot disagree about the order.
 */
#include "core/site/SiteDetails.h"

const std::array<SiteDetails::Field, SiteDetails::FieldCount> &SiteDetails::fileOrder()
{
    static constexpr std::array<Field, FieldCount> order = {
        &SiteDetails::title,       &SiteDetails::url,       &SiteDetails::email,    &SiteDetails::category,
        &SiteDetails::description, &SiteDetails::firstName, &SiteDetails::lastName, &SiteDetails::address,
        &SiteDetails::address2,    &SiteDetails::city,      &SiteDetails::country,  &SiteDetails::zip,
        &SiteDetails::state,       &SiteDetails::phone,     &SiteDetails::fax,      &SiteDetails::keywords,
    };
    return order;
}

QStringList SiteDetails::fileLines() const
{
    QStringList lines;
    lines.reserve(FieldCount);
    for (const Field field : fileOrder())
        lines.append(this->*field);
    return lines;
}

void SiteDetails::setFromFileLines(const QStringList &lines)
{
    const auto &order = fileOrder();
    for (qsizetype i = 0; i < FieldCount; ++i) {
        // Three lines set title, url and email, empty category and leave description onward alone;
        // an empty list empties only the title. With sixteen or more lines this is never reached
        // and extras are ignored.
        if (i == lines.size()) {
            this->*order[std::size_t(i)] = QString();
            return;
        }
        this->*order[std::size_t(i)] = lines[i];
    }
}
