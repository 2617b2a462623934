#pragma once

#include "core/storage/DataLocations.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class TypedLengthValidator;

// Edits the two entries of the settings store: the request time-out and the proxy. The
// values take effect at the next transfer, which reads the store itself.
class Settings : public QDialog
{
    Q_OBJECT

public:
    // The time-out and proxy of locations' settings.
    explicit Settings(DataLocations locations, QWidget *parent = nullptr);

    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load();

    DataLocations m_locations;
    QLineEdit *m_text1;
    TypedLengthValidator *m_text1Length;
    QLineEdit *m_text2;
    QCheckBox *m_check1;
};
