/*
 * Checks how the user preset table copies, pastes, drags, drops and offers its row menu, and how
 * the question about taking over a device connection is asked. The view under test runs on a small
 * list model that accepts one kind of mime data and logs the drops and row commands it receives.
 * Most tests act on the view through real events or key sequences and then compare the model's
 * log, the clipboard or the recorded menu. The menu and the message box are replaced by recorders,
 * since running them for real would wait for a user.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStringListModel>
#include <QtTest/QtTest>

#include <memory>

#include "common/views/userpresettableview.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/userpresets/userpresetmimedata.h"
#include "support/recordingprompter.h"
#include "support/requestfakes.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// User presets of the local library, by name.
class NamedPresetMimeData : public Pxl::UserPresetMimeData
{
    Q_OBJECT
public:
    // Only the names matter to these tests. The overrides below give the interface its neutral
    // answers, with no ids, no device indexes and no syncer, so code that relied on those would
    // find nothing to copy.
    explicit NamedPresetMimeData(QStringList names) : names(std::move(names)) {}
    QStringList names;

    bool isLocal() const override { return true; }
    Pxa::DeviceIdentity sourceDevice() const override { return Pxa::DeviceIdentity(); }
    QString sourceText() const override { return QStringLiteral("library"); }
    QList<int> localPresetIds() const override { return {}; }
    Pxa::PresetListSyncer *presetListSyncer() const override { return nullptr; }
    QList<Pxa::PresetInfoList::Index> devicePresetIndexes() const override { return {}; }
};

// A preset list that copies selected names out and takes dropped names in,
// offers its row commands and records those chosen (row, id).
class PresetListModel : public QStringListModel
{
public:
    // The arguments of one dropMimeData() call. The parent is kept as a flag because a QModelIndex
    // is not meant to be stored, and the rows inserted by the same call could make it stale.
    struct Drop
    {
        Qt::DropAction action;
        int row;
        int column;
        bool parentValid;
        QStringList names;
    };
    QList<Drop> drops;
    // Offered alike for each row; the list is empty unless a test fills it.
    Pxl::RowCommands rowCommands;
    QList<QPair<int, int>> chosen;

    using QStringListModel::QStringListModel;

    // QStringListModel does not let a row be a drop target, only the space around the rows. The
    // drop test aims at the middle of a row, so the flag is added here.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QStringListModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    // Both actions are offered so that the choice of copying is left to the view. With copying
    // alone the drop test could not tell whether the view chose it.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An empty list is reported as an invalid QVariant, the same as a model that does not know
        // the role.
        if (role == Pxl::RowCommandsRole)
            return rowCommands.isEmpty() ? QVariant() : QVariant::fromValue(rowCommands);
        return QStringListModel::data(index, role);
    }
    // Running a command arrives as a write under its own role, with the command's id as the value.
    // It is logged with the row and changes no text; other roles go to the base class.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role != Pxl::RunRowCommandRole)
            return QStringListModel::setData(index, value, role);
        chosen.append({index.row(), value.toInt()});
        return true;
    }
    // Each call makes a new object that the caller must take over. The model has one column, so a
    // selected row gives one index and its name appears once.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QStringList names;
        for (const QModelIndex &index : indexes)
            names.append(index.data().toString());
        return new NamedPresetMimeData(names);
    }
    // Decides by the type of the data alone; action and position do not matter. Plain text is
    // refused even if it spells a preset name.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const override
    {
        return qobject_cast<const NamedPresetMimeData *>(data) != nullptr;
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override
    {
        const auto *presets = qobject_cast<const NamedPresetMimeData *>(data);
        if (!presets)
            return false;
        // Logs the position asked for but appends at the end whatever it was. With three rows and
        // two names, at is 3 and the names land in rows 3 and 4. insertRows() first makes empty
        // rows, which setData() then fills in the default edit role.
        drops.append({action, row, column, parent.isValid(), presets->names});
        const int at = rowCount();
        insertRows(at, presets->names.size());
        for (int i = 0; i < presets->names.size(); ++i)
            setData(index(at + i, 0), presets->names.at(i));
        return true;
    }
};

// Records the context menu instead of running it, and chooses the entry of
// that text as the user would.
class RecordingView : public UserPresetTableView
{
public:
    QStringList menuEntries;
    QString choice;

protected:
    // Replaces the step that would open the menu and block until it is closed. Disabled entries
    // are listed too, but only an enabled one is triggered, so a listed entry is no proof that it
    // can be chosen.
    void execContextMenu(QMenu *menu, const QPoint &) override
    {
        menuEntries.clear();
        for (QAction *action : menu->actions()) {
            if (!action->isVisible())
                continue;
            menuEntries.append(action->isSeparator() ? QStringLiteral("|") : action->text());
            if (!choice.isEmpty() && action->text() == choice && action->isEnabled())
                action->trigger();
        }
    }
};

// Sends the event straight to the viewport, where the positions of an item view are counted. It is
// handled before the call returns, so the recorded entries can be read at once. No mouse press is
// sent, which leaves the selection as the test made it.
void rightClick(QAbstractItemView *view, const QPoint &pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
}

// Gives viewport coordinates, as the event helpers expect. The view should be shown first so that
// its rows have their final geometry.
QPoint centreOfRow(QAbstractItemView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

class TestUserPresetTableView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyActsOnlyOnceAllowed();
    void pasteTakesOnlyWhatTheModelAccepts();
    void contextMenuOffersTheRowActions_data();
    void contextMenuOffersTheRowActions();
    void dragsTakeOnlyUserPresets();
    void dropFromElsewhereCopies();
    void takeOverAsksWithTheDeviceName_data();
    void takeOverAsksWithTheDeviceName();

private:
    void showView();

    // Declared before the view, which uses the model without owning it, so that the view is
    // destroyed first.
    std::unique_ptr<PresetListModel> m_model;
    std::unique_ptr<RecordingView> m_view;
};

} // namespace

void TestUserPresetTableView::init()
{
    // The clipboard is shared by the whole application, so what one test copied would otherwise
    // decide whether Paste is enabled in the next.
    QApplication::clipboard()->clear();
    m_model = std::make_unique<PresetListModel>(
        QStringList{QStringLiteral("Speech"), QStringLiteral("Band Night"), QStringLiteral("Cinema")});
    m_view = std::make_unique<RecordingView>();
    m_view->setModel(m_model.get());
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setDragDropMode(QAbstractItemView::DragDrop);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // High enough to leave free space below the three rows, which the menu test needs for its
    // click on the empty area.
    m_view->resize(320, 200);
}

void TestUserPresetTableView::cleanup()
{
    m_view.reset();
    m_model.reset();
}

// Shortcuts such as Ctrl+C work only in an active window, and the view must have the focus to
// receive them.
void TestUserPresetTableView::showView()
{
    m_view->show();
    QApplication::setActiveWindow(m_view.get());
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setFocus();
}

// The copy action needs two things: permission and a selection. With a row selected but no
// permission it is hidden and disabled; with both it works; without a selection it is disabled
// again although the permission remains.
void TestUserPresetTableView::copyActsOnlyOnceAllowed()
{
    showView();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOfRow(m_view.get(), 1));
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 1);

    // Before copying is allowed no presets reach the clipboard (the table's own
    // Ctrl+C may still put the current cell's text there).
    QVERIFY(!m_view->copyAction()->isVisible());
    QVERIFY(!m_view->copyAction()->isEnabled());
    QTest::keySequence(m_view.get(), QKeySequence::Copy);
    QVERIFY(!qobject_cast<const NamedPresetMimeData *>(QApplication::clipboard()->mimeData()));

    m_view->setCopyEnabled(true);
    QVERIFY(m_view->copyAction()->isVisible());
    QVERIFY(m_view->copyAction()->isEnabled());
    QTest::keySequence(m_view.get(), QKeySequence::Copy);
    // The clipboard keeps ownership of this object, so the pointer is good only until its content
    // is replaced.
    const auto *copied = qobject_cast<const NamedPresetMimeData *>(QApplication::clipboard()->mimeData());
    QVERIFY(copied);
    QCOMPARE(copied->names, QStringList{QStringLiteral("Band Night")});
    SAVE_SCREENSHOT(m_view.get(), QStringLiteral("userpresettableview-row-selected"));

    m_view->clearSelection();
    QVERIFY(!m_view->copyAction()->isEnabled());
}

// Whether Paste is enabled depends on the model's answer about the clipboard content. With plain
// text the shortcut is pressed all the same, to show that it does not get past the disabled
// action.
void TestUserPresetTableView::pasteTakesOnlyWhatTheModelAccepts()
{
    showView();
    QApplication::clipboard()->setText(QStringLiteral("just text"));
    QVERIFY(!m_view->pasteAction()->isEnabled());
    QTest::keySequence(m_view.get(), QKeySequence::Paste);
    QVERIFY(m_model->drops.isEmpty());

    // The clipboard takes ownership of the new object.
    QApplication::clipboard()->setMimeData(new NamedPresetMimeData({QStringLiteral("Organ")}));
    QVERIFY(m_view->pasteAction()->isEnabled());
    QTest::keySequence(m_view.get(), QKeySequence::Paste);
    QCOMPARE(m_model->drops.size(), 1);
    const PresetListModel::Drop &drop = m_model->drops.first();
    QCOMPARE(drop.action, Qt::CopyAction);
    // Row and column of -1 with no parent name no particular place, even though the view has rows.
    // The model appends, so the pasted name must be the last one.
    QCOMPARE(drop.row, -1);
    QCOMPARE(drop.column, -1);
    QVERIFY(!drop.parentValid);
    QCOMPARE(m_model->stringList().last(), QStringLiteral("Organ"));
}

// Row commands are expected only when exactly one row is selected and the click hits a row;
// otherwise just Copy and Paste remain. A clicked row of -1 stands for the area below the rows,
// and "|" for a separator.
void TestUserPresetTableView::contextMenuOffersTheRowActions_data()
{
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<bool>("withRowActions");
    QTest::addColumn<QStringList>("entries");

    const QStringList both{"Copy", "Paste"};
    QTest::newRow("one row") << QList<int>{1} << 1 << true << QStringList{"Copy", "Paste", "|", "Rename", "Delete"};
    QTest::newRow("one row without actions") << QList<int>{1} << 1 << false << both;
    QTest::newRow("two rows") << QList<int>{0, 2} << 2 << true << both;
    QTest::newRow("empty area") << QList<int>{1} << -1 << true << both;
}

void TestUserPresetTableView::contextMenuOffersTheRowActions()
{
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, clickedRow);
    QFETCH(bool, withRowActions);
    QFETCH(QStringList, entries);

    // A hidden command is no entry; the chosen one reaches the model with its row.
    if (withRowActions) {
        // Placed between the two visible commands, so a view that ignored the flag would show
        // "Move Up" in the middle of the list.
        Pxl::RowCommand hidden{3, QStringLiteral("Move Up"), QString(), true, false};
        m_model->rowCommands = {{1, QStringLiteral("Rename"), QStringLiteral("pencil32")}, hidden,
                                {2, QStringLiteral("Delete"), QString()}};
    }
    // Set for each data row. Where the menu has no such entry nothing is triggered, and the
    // model's log must stay empty.
    m_view->choice = QStringLiteral("Delete");
    // Without this the copy action is invisible and "Copy" would be missing from the recorded
    // entries.
    m_view->setCopyEnabled(true);
    showView();
    for (int row : selectedRows)
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const QPoint pos = clickedRow >= 0 ? centreOfRow(m_view.get(), clickedRow)
                                       : QPoint(10, m_view->viewport()->height() - 5);
    rightClick(m_view.get(), pos);
    QCOMPARE(m_view->menuEntries, entries);
    using Chosen = QList<QPair<int, int>>;
    // For "one row" this is the pair (1, 2): row 1 was clicked and 2 is the id of Delete, not its
    // position in the menu.
    const Chosen expected = entries.contains(QStringLiteral("Delete")) ? Chosen{{clickedRow, 2}} : Chosen();
    QCOMPARE(m_model->chosen, expected);
}

// The text dragged in is the name of a preset already in the list, yet it must be refused: the
// kind of data counts, not what it says.
void TestUserPresetTableView::dragsTakeOnlyUserPresets()
{
    showView();
    QMimeData text;
    text.setText(QStringLiteral("Speech"));
    const QPoint pos = centreOfRow(m_view.get(), 0);
    QDragEnterEvent foreign(pos, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &foreign);
    QVERIFY(!foreign.isAccepted());

    NamedPresetMimeData presets({QStringLiteral("Organ")});
    QDragEnterEvent own(pos, Qt::CopyAction | Qt::MoveAction, &presets, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &own);
    QVERIFY(own.isAccepted());
}

// Plays the events of a drag in their usual order: enter, move, drop. They are made by hand and
// have no source widget, which is what marks the drag as coming from elsewhere. Copying and moving
// are both allowed, and the view must settle on copying.
void TestUserPresetTableView::dropFromElsewhereCopies()
{
    showView();
    NamedPresetMimeData presets({QStringLiteral("Organ"), QStringLiteral("Choir")});
    const QPoint pos = centreOfRow(m_view.get(), 2);
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &presets, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &presets, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &move);
    QCOMPARE(move.dropAction(), Qt::CopyAction);

    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &presets, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &drop);
    QCOMPARE(m_model->drops.size(), 1);
    QCOMPARE(m_model->drops.first().action, Qt::CopyAction);
    // The event carries the action back to the source of the drag. A move reported here would tell
    // the source that it may remove its own presets.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // Three rows at the start and two dropped names make five; the names go to the end although
    // the drop was on row 2.
    QCOMPARE(m_model->rowCount(), 5);
    SAVE_SCREENSHOT(m_view.get(), QStringLiteral("userpresettableview-after-drop"));
}

// Only the Ok button means yes. Cancel and a dialog closed without a button both leave the
// connection alone.
void TestUserPresetTableView::takeOverAsksWithTheDeviceName_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("takesOver");

    QTest::newRow("take over") << int(QMessageBox::Ok) << true;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("escape") << int(QMessageBox::NoButton) << false;
}

void TestUserPresetTableView::takeOverAsksWithTheDeviceName()
{
    QFETCH(int, answer);
    QFETCH(bool, takesOver);

    class NamedDevice : public FakeDevice
    {
    public:
        using FakeDevice::FakeDevice;
        QString displayName() const override { return QStringLiteral("FOH Rack"); }
    };
    // Must exist before the question is asked, so that the question reaches the recorder and gets
    // the prepared answer.
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::StandardButton(answer);
    FakeCommunicator communicator;
    // Created after the communicator it points to, and therefore destroyed before it.
    NamedDevice device(&communicator, Pxa::ConnectionInfo());
    QWidget parent;

    QCOMPARE(askTakeOverConnection(&device, &parent), takesOver);
    // The question must be put exactly once, whatever the answer.
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.parent.data(), &parent);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Take Over Connection to \"FOH Rack\""));
    QCOMPARE(box.text, QStringLiteral("\"FOH Rack\" is currently engaged with another control unit. Do you want to "
                                      "take over its connection?"));
    QCOMPARE(box.acceptText, QStringLiteral("Take Over"));
}

// The class is defined in this source file, so its moc output has to be included below for the
// Q_OBJECT parts to be built.
HALCYRA_WIDGET_TEST_MAIN(TestUserPresetTableView)
#include "tst_userpresettableview.moc"
