#include "common/utils/filedialogfit.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "common/utils/screenfit.h"

namespace PxaGui {

namespace {

// The sidebar as wide as its widest place name.
void fitSidebar(QFileDialog *dialog)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    const int widest = sidebar->sizeHintForColumn(0);
    if (widest <= 0)
        return;
    const int wanted = widest + 2 * sidebar->frameWidth() + sidebar->verticalScrollBar()->sizeHint().width();
    if (sidebar->minimumWidth() < wanted)
        sidebar->setMinimumWidth(wanted);
}

// The detail columns after the name (size, type, date) as wide as their
// texts (a pixel more for the fraction that the drawn text may need beyond
// the measured one), the name column narrower where that keeps them in
// view; returns how much wider than its viewport the columns still are
// together.
int fitDetailColumns(QFileDialog *dialog)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree || !tree->model())
        return 0;
    // The tree's own measure of its shown rows (public through its base).
    const QAbstractItemView *view = tree;
    int total = 0;
    for (int column = 0; column < tree->model()->columnCount(tree->rootIndex()); ++column) {
        if (tree->isColumnHidden(column))
            continue;
        if (column > 0) {
            const int wanted = std::max(view->sizeHintForColumn(column) + 1, tree->header()->sectionSizeHint(column));
            if (tree->columnWidth(column) < wanted)
                tree->setColumnWidth(column, wanted);
        }
        total += tree->columnWidth(column);
    }
    // The name column as wide as its names need; beyond that, it gives up
    // what the details lack first, so that they stay in view without the
    // dialog growing.
    if (!tree->isColumnHidden(0)) {
        const int nameLeast = std::max(view->sizeHintForColumn(0) + 1, tree->header()->sectionSizeHint(0));
        const int name = tree->columnWidth(0);
        const int overflow = total - tree->viewport()->width();
        int wanted = name;
        if (name < nameLeast)
            wanted = nameLeast;
        else if (overflow > 0)
            wanted = name - std::min(overflow, name - nameLeast);
        if (wanted != name) {
            tree->setColumnWidth(0, wanted);
            total += wanted - name;
        }
    }
    return std::max(0, total - tree->viewport()->width());
}

// The combo box at least as wide as its longest entry needs.
void fitCombo(QComboBox *combo)
{
    if (!combo)
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    const int icon = combo->iconSize().width() + 4;
    const QSize wanted =
        combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest + icon, combo->height()), combo);
    if (combo->minimumWidth() < wanted.width())
        combo->setMinimumWidth(wanted.width());
}

class FileDialogFit : public QObject
{
public:
    explicit FileDialogFit(QFileDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !m_fitted) {
            m_fitted = true;
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QFileDialog *dialog = m_dialog;
        if (!dialog || !dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
            return; // a native dialog
        fitSidebar(dialog);
        fitCombo(dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")));
        if (auto *lookIn = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
            // The folder's path whole where the screen has the room for it.
            QStyleOptionComboBox option;
            option.initFrom(lookIn);
            const int path = lookIn->fontMetrics().horizontalAdvance(dialog->directory().absolutePath())
                             + lookIn->iconSize().width() + 4;
            const int wanted =
                lookIn->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(path, lookIn->height()), lookIn)
                    .width();
            m_lookInGrowth = std::max(0, wanted - lookIn->width());
        }
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
            // The model lists a folder's files first and learns their types
            // and sizes later, one file after the other: the columns follow
            // once the model has been quiet for a turn.
            m_refit.setSingleShot(true);
            m_refit.setInterval(0);
            connect(&m_refit, &QTimer::timeout, this, [this] {
                if (m_dialog)
                    grow(fitDetailColumns(m_dialog));
            });
            auto refit = [this] { m_refit.start(); };
            connect(model, &QFileSystemModel::directoryLoaded, this, refit);
            connect(model, &QAbstractItemModel::rowsInserted, this, refit);
            connect(model, &QAbstractItemModel::dataChanged, this, refit);
            connect(model, &QAbstractItemModel::layoutChanged, this, refit);
        }
        grow(std::max(m_lookInGrowth, fitDetailColumns(dialog)));
    }

    // The dialog, or the window it is part of, grows to what its parts now
    // need and by the width they lack, within the screen.
    void grow(int lacking)
    {
        QWidget *window = m_dialog ? m_dialog->window() : nullptr;
        if (!window)
            return;
        // Sized while it is first shown, before the window system framed it.
        const QSize room = availableFirstShowSize(window);
        QSize needed = window->minimumSizeHint().expandedTo(window->size()) + QSize(lacking, 0);
        if (room.isValid())
            needed = needed.boundedTo(room);
        if (needed != window->size())
            window->resize(needed);
    }

    QPointer<QFileDialog> m_dialog;
    QTimer m_refit;
    bool m_fitted = false;
    int m_lookInGrowth = 0;
};

} // namespace

void fitFileDialogTexts(QFileDialog *dialog)
{
    if (dialog)
        new FileDialogFit(dialog);
}

} // namespace PxaGui
