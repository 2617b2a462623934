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
    void save();

private:
    FrmMain &m_window;
    FileDialog m_dialog;
};
