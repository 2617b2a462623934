#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The one open and save dialog of the main window. It lives as long as the window and
// offers the name chosen last, by any of the file commands, again.
class FileDialog
{
public:
    explicit FileDialog(QWidget *owner);
    ~FileDialog();
    FileDialog(const FileDialog &) = delete;
    FileDialog &operator=(const FileDialog &) = delete;

    // The chosen full path exactly as chosen (no extension is added), or nothing when the
    // user cancels.
    std::optional<QString> askOpen();
    std::optional<QString> askSave();

    // Tests answer in place of a person: the answerer sees the dialog ready to be shown
    // and returns a path to accept or nothing to cancel. An empty answerer restores the
    // real dialog.
    using Answerer = std::function<std::optional<QString>(const QFileDialog &dialog)>;
    static void setAnswerer(Answerer replacement);

private:
    std::optional<QString> ask(bool save);

    QWidget *m_owner;
    QFileDialog *m_dialog = nullptr;
    QString m_lastChosen;
};
