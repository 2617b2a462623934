/*
 * Builds the tables, lists and captions that record windows share, and sizes table columns from a
 * sample text. The fit functions take the column's title from the view's model, so the model must
 * be set before they are called.
 */
#include "gui/widgets/ReadOnlyViews.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTableView>

#include <algorithm>

namespace ReadOnlyViews {

QTableView *table(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrow keys move within it.
    view->setTabKeyNavigation(false);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Rows as tall as a line of text and a little air: more records in view than the style's
    // roomier default.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().lineSpacing() + 8);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QListView *list(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setAccessibleName(accessibleName);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Unlike the table, the list lets several entries be selected together.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view measures one item and uses its size for the rest, so the entries must share one
    // height.
    view->setUniformItemSizes(true);
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    return view;
}

namespace {

// The wider of sample and title decides, plus three average characters of air: a sample of 80
// pixels, a title of 50 and an average of 7 give 101.
void fitColumnIn(const QFont &font, QTableView *view, int column, const QString &sample)
{
    const QFontMetrics metrics(font);
    const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
    const int padding = metrics.averageCharWidth() * 3;
    view->horizontalHeader()->resizeSection(
        column, std::max(metrics.horizontalAdvance(sample), metrics.horizontalAdvance(title)) + padding);
}

} // namespace

void fitColumn(QTableView *view, int column, const QString &sample)
{
    fitColumnIn(view->font(), view, column, sample);
}

void fitBoldColumn(QTableView *view, int column, const QString &sample)
{
    // Works on a copy of the font, so the view itself does not turn bold.
    QFont bold = view->font();
    bold.setBold(true);
    fitColumnIn(bold, view, column, sample);
}

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // With a buddy set, an ampersand shortcut in the caption moves the focus to that widget.
    label->setBuddy(buddy);
    return label;
}

} // namespace ReadOnlyViews
