/*
 * Presents an ImportPreview that was worked out beforehand: the totals in a form, then one list of
 * entries that are not web addresses and one of duplicates. Each list has a caption that carries
 * the full count and shrinks to that caption when there is nothing to list. The buttons just
 * accept or reject the dialog; whoever opened it acts on the accepted signal.
 */
#include "gui/database/ImportPreviewDialog.h"

#include "core/enginelist/DatabaseImport.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/ReadOnlyViews.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int DialogWidth = 520;
constexpr int DialogHeight = 440;

// The text can be selected with the mouse, so a value can be copied out of the dialog.
QLabel *value(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Picks the word by the number: 1 gives "1 entry", while 0 and 3 give "0 entries" and "3 entries".
QString counted(qint64 count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Said when the examples are not all of them.
QString firstShown(const QStringList &examples, qint64 count)
{
    // The preview may carry fewer examples than it counted. With 250 counted and 100 carried, this
    // adds ", the first 100 shown"; when both are equal it adds nothing.
    return count > examples.size() ? QStringLiteral(", the first %1 shown").arg(examples.size()) : QString();
}

} // namespace

ImportPreviewDialog::ImportPreviewDialog(const ImportPreview &preview, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportPreviewDialog"));
    setWindowTitle(QStringLiteral("Import Engine Database"));

    auto *intro = new QLabel(QStringLiteral("Importing makes this file the engine database (lot.vl). The database "
                                            "it replaces stays in the list of versions."),
                             this);
    intro->setWordWrap(true);

    // The whole path is a hover away; the name alone keeps the dialog narrow.
    QLabel *file = value("importFile", QFileInfo(preview.file).fileName(), this);
    file->setToolTip(QDir::toNativeSeparators(preview.file));
    auto *counts = new QFormLayout;
    counts->addRow(QStringLiteral("File:"), file);
    counts->addRow(QStringLiteral("Entries:"), value("importEntries", QString::number(preview.entries), this));
    counts->addRow(QStringLiteral("Web addresses:"),
                   value("importWebAddresses", QString::number(preview.webAddresses), this));

    // Whether there is anything to show is decided by the list of examples, while the number in
    // the caption is the full count, which may be larger than the rows below it.
    const QString others =
        preview.otherEntries.isEmpty()
            ? QStringLiteral("Entries that are not http:// or https:// addresses: none")
            : QStringLiteral("&Entries that are not http:// or https:// addresses (%1); a run ends each in an error%2:")
                  .arg(preview.otherEntryCount)
                  .arg(firstShown(preview.otherEntries, preview.otherEntryCount));
    // Two different numbers stand here: duplicateCount goes with the rows, as each duplicate is
    // listed once, and repeatedEntries is given as the repeats. Values of 2 and 5 read "(2
    // entries; 5 repeats)".
    const QString repeats = preview.duplicates.isEmpty()
                                ? QStringLiteral("Duplicates: none")
                                : QStringLiteral("&Duplicates, each shown once (%1; %2)%3:")
                                      .arg(counted(preview.duplicateCount, "entry", "entries"),
                                           counted(preview.repeatedEntries, "repeat", "repeats"),
                                           firstShown(preview.duplicates, preview.duplicateCount));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName(QStringLiteral("importButton"));
    import->setDefault(true);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(counts);
    // A filled list gets stretch 1 and an empty one 0, so two filled lists share the spare height
    // equally and a single one takes all of it.
    layout->addWidget(
        createList("otherEntries", QStringLiteral("Entries that are not web addresses"), others, preview.otherEntries),
        preview.otherEntries.isEmpty() ? 0 : 1);
    layout->addWidget(createList("duplicateEntries", QStringLiteral("Duplicates"), repeats, preview.duplicates),
                      preview.duplicates.isEmpty() ? 0 : 1);
    // With both lists hidden nothing else would take up the spare height, so a stretch keeps the
    // captions together at the top and the buttons at the bottom.
    if (preview.otherEntries.isEmpty() && preview.duplicates.isEmpty())
        layout->addStretch();
    layout->addWidget(buttons);

    // Done after the layout is filled, because the minimum size hint, which the scaled size must
    // not fall below, comes from its contents.
    resize(std::max(FontScaledSize::scaled(this, DialogWidth), minimumSizeHint().width()),
           std::max(FontScaledSize::scaled(this, DialogHeight), minimumSizeHint().height()));
}

QWidget *ImportPreviewDialog::createList(const char *name, const QString &accessibleName, const QString &caption,
                                         const QStringList &entries)
{
    auto *part = new QWidget(this);
    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    QListView *view = ReadOnlyViews::list(name, accessibleName, part);
    // setModel does not take ownership, so the model is made a child of the view and goes with it.
    view->setModel(new QStringListModel(entries, view));
    QLabel *label = ReadOnlyViews::caption(caption, view, part);
    label->setWordWrap(true);
    // The caption's object name is derived from the list's: "otherEntries" gives
    // "otherEntriesCaption".
    label->setObjectName(QStringLiteral("%1Caption").arg(QLatin1String(name)));
    layout->addWidget(label);
    layout->addWidget(view, 1);
    // An empty list says so in its caption.
    view->setVisible(!entries.isEmpty());
    return part;
}
