/*
 * Shows a group of weighted listener objects as an editable table with a pie chart below it.
 * setObject() hands the group to the member model, on which the table and the buttons work, and
 * redraws the pie. Later changes reach the pie through the group's own somethingChanged signal
 * rather than through the table. The two preset buttons depend on the scenario's listener objects
 * instead, which the page gets from a bound group.
 */
#include "scenario/editors/lisoaveragepage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/plots/pieplot.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/fancytabledelegate.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "scenario/editors/listeneraveragemembermodel.h"

LisoAveragePage::LisoAveragePage(QWidget *parent)
    : QWidget(parent)
    , m_memberModel(new ListenerAverageMemberModel(this))
{
    setObjectName(QStringLiteral("LisoAveragePage"));
    resize(400, 507);
    setWindowTitle(tr("Form"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_verticalLayout2 = new QVBoxLayout();
    m_verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    m_verticalLayout2->setSpacing(0);
    // A margin of -1 leaves that side at Qt's default; only the bottom one is set.
    m_verticalLayout2->setContentsMargins(-1, -1, -1, 0);

    m_membersTable = new QTableView(this);
    m_membersTable->setObjectName(QStringLiteral("membersTable"));
    m_membersTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Even without selection the view has a current cell, which is the one the edit keys open.
    m_membersTable->setSelectionMode(QAbstractItemView::NoSelection);
    // A dynamic property, not one of QTableView. It pairs with joinWithAbove on the button, which
    // follows the table in a layout without spacing.
    m_membersTable->setProperty("joinWithBelow", true);
    m_membersTable->setProperty("hasHeader", true);
    m_membersTable->horizontalHeader()->setVisible(true);
    m_membersTable->verticalHeader()->setVisible(false);
    m_verticalLayout2->addWidget(m_membersTable);

    m_addButton = new QPushButton(tr("Add Object"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setProperty("joinWithAbove", true);
    m_addButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("plus32")));
    m_verticalLayout2->addWidget(m_addButton);

    m_piePlot = new PxaGui::PiePlot(this);
    m_piePlot->setObjectName(QStringLiteral("piePlot"));
    m_piePlot->setMinimumHeight(250);
    m_verticalLayout2->addWidget(m_piePlot);
    m_verticalLayout->addLayout(m_verticalLayout2);

    m_horizontalLayout2 = new QHBoxLayout();
    m_horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_horizontalLayout2->setContentsMargins(-1, -1, -1, 0);
    m_allAreasButton = new QPushButton(tr("All audiences,\nweighted by area"), this);
    m_allAreasButton->setObjectName(QStringLiteral("allAreasButton"));
    m_horizontalLayout2->addWidget(m_allAreasButton);
    m_allPosButton = new QPushButton(tr("All positions,\nequally weighted"), this);
    m_allPosButton->setObjectName(QStringLiteral("allPosButton"));
    m_horizontalLayout2->addWidget(m_allPosButton);
    m_verticalLayout->addLayout(m_horizontalLayout2);

    m_membersTable->setModel(m_memberModel);
    // A view does not own its delegate, so the table is passed as the parent that deletes it.
    m_membersTable->setItemDelegate(new PxaGui::FancyTableDelegate(m_membersTable));
    // The call without an index sets every column and would overwrite the stretch of column 0 if
    // it came second. Both follow setModel(), since a mode for a single column needs that column
    // to exist.
    m_membersTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_membersTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    connect(m_addButton, &QPushButton::clicked, this, [this] { m_memberModel->insertRows(0, 1); });
    connect(m_memberModel, &ListenerAverageMemberModel::appendAllowedChanged, this,
            [this] { m_addButton->setEnabled(m_memberModel->appendAllowed()); });
    // The signal reports later changes only, so the starting state is read once here.
    m_addButton->setEnabled(m_memberModel->appendAllowed());
    connect(m_allAreasButton, &QPushButton::clicked, m_memberModel, &ListenerAverageMemberModel::weightAllAreasByArea);
    connect(m_allPosButton, &QPushButton::clicked, m_memberModel,
            &ListenerAverageMemberModel::weightAllPositionsEqually);
    updatePresetButtons();
    updatePie();
}

void LisoAveragePage::setObject(Pxl::ListenerObject *object)
{
    // The cast gives null for null and for a listener object that is not a group. Both unbind the
    // page: the model gets null, the pie is emptied and no new connection is made.
    auto *average = qobject_cast<Pxl::ListenerAverage *>(object);
    // Binding the same group again must stop here, or somethingChanged would be connected twice
    // and the pie redrawn twice for each change.
    if (average == m_average)
        return;
    // Cuts everything from the old group to this page. The connections from the listener model
    // have another sender and stay.
    if (m_average)
        disconnect(m_average, nullptr, this, nullptr);
    m_average = average;
    m_memberModel->setAverage(average);
    updatePie();
    if (!average)
        return;
    connect(average, &Pxl::AbstractPersistentObject::somethingChanged, this, &LisoAveragePage::updatePie);
    // The scenario's listener objects are taken from the first group and kept.
    if (!m_listenerModel && average->listenerModel()) {
        m_listenerModel = average->listenerModel();
        connect(m_listenerModel, &QAbstractItemModel::modelReset, this, &LisoAveragePage::updatePresetButtons);
        connect(m_listenerModel, &QAbstractItemModel::rowsRemoved, this, &LisoAveragePage::updatePresetButtons);
        connect(m_listenerModel, &QAbstractItemModel::rowsInserted, this, &LisoAveragePage::updatePresetButtons);
        // Objects already in the model send no signal, so the buttons would otherwise stay
        // disabled until the next insertion, removal or reset.
        updatePresetButtons();
    }
}

void LisoAveragePage::updatePresetButtons()
{
    // Each button needs at least one object of its kind. Until a listener model is known, both are
    // disabled.
    m_allAreasButton->setEnabled(m_listenerModel && !m_listenerModel->listenerAreas().isEmpty());
    m_allPosButton->setEnabled(m_listenerModel && !m_listenerModel->listenerPositions().isEmpty());
}

void LisoAveragePage::updatePie()
{
    QList<PxaGui::PiePlot::Segment> segments;
    QVector<double> values;
    if (m_average) {
        for (const Pxl::ListenerAverage::Member &member : m_average->members()) {
            // A member without an object still gets a segment, with no name and an invalid colour,
            // because segments and values belong together by index. Three members, one of them
            // without an object, give three of each.
            const QColor colour = member.object ? member.object->colour() : QColor();
            segments.append({QBrush(colour, Qt::SolidPattern), member.object ? member.object->name() : QString()});
            // The weight is passed on as stored; nothing here scales the values to a common sum.
            values.append(member.weight);
        }
    }
    // Without a group both lists are empty, which replaces the segments and values of the previous
    // one.
    m_piePlot->setSegments(segments);
    m_piePlot->setValues(values);
}

Pxl::ListenerAverage *LisoAveragePage::average() const
{
    return m_average;
}
