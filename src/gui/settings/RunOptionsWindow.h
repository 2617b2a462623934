#pragma once

#include "core/storage/DataLocations.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

// How runs go beyond the one-page-at-a-time run: how many pages they post to at once, and
// whether a page that took the site lately is left alone. The values take effect at the next
// run, which reads them itself.
class RunOptionsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RunOptionsWindow(DataLocations locations, QWidget *parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();

    DataLocations m_locations;
    QSpinBox *m_spnConnections;
    QCheckBox *m_chkRepost;
    QSpinBox *m_spnRepostHours;
};
