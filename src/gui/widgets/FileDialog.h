#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The one open and save dialog of a window. It lives as long as the window and offers the
// name chosen last, by any of the window's file commands, again. The main window's dialog
// offers submit files; another window names its own kind of file.
class FileDialog
{
public:
    // The dialog opens in startFolder until the user has chosen a file with it.
    FileDialog(QWidget *owner, QString startFolder, QString nameFilter = QStringLiteral("Submit File (*.vlf)"));
    ~FileDialog();
    FileDialog(const FileDialog &) = delete;
    FileDialog &operator=(const FileDialog &) = delete;

    // The chosen full path exactly as chosen (no extension is added), or nothing when the
    // user cancels.
    std::optional<QString> askOpen();
    // offeredName, when given, is the name the dialog proposes, in the folder chosen last.
    std::optional<QString> askSave(const QString &offeredName = {});
    // Off for a window that asks itself before a save replaces a file, so nobody is asked twice.
    void setConfirmsOverwrite(bool confirms) { m_confirmsOverwrite = confirms; }

    // Tests answer in place of a person: the answerer sees the dialog ready to be shown
    // and returns a path to accept or nothing to cancel. An empty answerer restores the
    // real dialog.
    using Answerer = std::function<std::optional<QString>(const QFileDialog &dialog)>;
    static void setAnswerer(Answerer replacement);

private:
    std::optional<QString> ask(bool save, const QString &offeredName = {});

    QWidget *m_owner;
    QString m_startFolder;
    QString m_nameFilter;
    QFileDialog *m_dialog = nullptr;
    QString m_lastChosen;
    bool m_confirmsOverwrite = true;
};
