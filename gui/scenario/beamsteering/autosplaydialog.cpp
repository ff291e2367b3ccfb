/*
 * Shows the areas in sight of a system in a multi-selection list and returns the chosen ones. The
 * list's selection is the only record of the choice: the constructor fills it, updateOkButton
 * follows it and selectedAreas reads it back as objects.
 */
#include "scenario/beamsteering/autosplaydialog.h"

#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

AutoSplayDialog::AutoSplayDialog(Pxl::ListenerObjectsModel *listeners, Pxl::LoudspeakerSystemObject *system,
                                 QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AutoSplayDialog"));
    resize(321, 305);
    setWindowTitle(tr("Auto Splay"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("audienceAreaList"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_list);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_model = new AudienceInSightOfSpeakerModel(listeners, this);
    m_model->setSpeaker(system);
    m_model->sort(0, Qt::AscendingOrder);
    // setModel gives the view a new selection model, so selecting the rows and connecting to the
    // selection must both come after it.
    m_list->setModel(m_model);
    m_list->setModelColumn(2);
    // All areas chosen at first: the shown column of every row (a list view
    // selects and clicks that column only).
    if (m_model->rowCount() > 0)
        m_list->selectionModel()->select(QItemSelection(m_model->index(0, 2), m_model->index(m_model->rowCount() - 1, 2)),
                                         QItemSelectionModel::Select);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AutoSplayDialog::updateOkButton);
    // A model reset clears the selection without emitting selectionChanged, so the button has to
    // be checked on this signal too.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AutoSplayDialog::updateOkButton);
    // The first selection was made before the connection existed. This call sets the button for
    // it, and disables OK when no area is in sight.
    updateOkButton();
}

AutoSplayDialog::~AutoSplayDialog() = default;

void AutoSplayDialog::updateOkButton()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_list->selectionModel()->hasSelection());
}

QVector<Pxl::ListenerAreaObject *> AutoSplayDialog::selectedAreas() const
{
    QVector<Pxl::ListenerAreaObject *> areas;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes()) {
        // Keeps one index for each selected row; counting other columns would list an area more
        // than once.
        if (index.column() != m_list->modelColumn())
            continue;
        auto *object = qobject_cast<Pxl::ListenerObject *>(
            index.data(Pxl::AbstractPersistentObjectsModel::ObjectRole).value<Pxl::AbstractPersistentObject *>());
        areas << qobject_cast<Pxl::ListenerAreaObject *>(object);
    }
    return areas;
}
