#pragma once

#include <QValidator>

// Keeps a line edit to one line. Qt's line edits keep the CR and LF of pasted or dropped text
// and of texts set from code; a line edit applies whatever its validator makes of the text,
// so every way in (typing, paste, drop, setText) ends up without a line break.
class SingleLineValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SingleLineValidator(QObject *parent = nullptr);

    // Always acceptable: a field takes any text, only its line breaks become spaces.
    State validate(QString &input, int &cursor) const override;
};
