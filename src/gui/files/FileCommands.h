#pragma once

#include "gui/widgets/FileDialog.h"

class FrmMain;

// New, Open, Save and Save As of the main window: the file dialog and the transfer
// between the window's fields and a submission file.
class FileCommands
{
public:
    explicit FileCommands(FrmMain &window);

    void newRecord();
    void open();
    // Reads the submission file at path into the fields, as open() does with the one chosen.
    void openPath(const QString &path);
    void save();

private:
    FrmMain &m_window;
    FileDialog m_dialog;
};
