#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The site record the user types in: sixteen single-line texts, as typed. The windows show it,
// submission files keep it, and a run sends a copy taken when "Submit!" passes the checks.
struct SiteDetails {
    QString title;
    QString url = QStringLiteral("http://");
    QString email;
    // A prompt that stands in the box, not a category: the checks refuse it.
    QString category = QStringLiteral("Choose A Catagory");
    QString keywords;
    QString description;
    QString firstName;
    QString lastName;
    QString address;
    QString address2;
    QString city;
    QString country;
    QString state;
    QString zip;
    QString phone;
    QString fax;

    static constexpr qsizetype FieldCount = 16;
    using Field = QString SiteDetails::*;

    // The fields in the order of a submission file's lines. The order is fixed by the files
    // already out there: keywords come last, the zip code sits between country and state.
    static const std::array<Field, FieldCount> &fileOrder();

    // One text per field, in file order.
    QStringList fileLines() const;
    // What reading a file's lines does: each line sets its field in file order; a short file
    // also empties the field after its last line, and the fields further on keep their texts.
    void setFromFileLines(const QStringList &lines);

    bool operator==(const SiteDetails &) const = default;
};
