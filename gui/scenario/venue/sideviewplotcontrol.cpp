/*
 * Builds the bar that chooses the side plane and the interaction mode. A new selection emits
 * planeSelected(), after which the view asks for the plane's kind and object. While the link
 * button is checked the edited object drives the selector, and a choice made by hand releases the
 * link. Mode changes run both ways, from the button to the view and from the view to the button.
 */
#include "scenario/venue/sideviewplotcontrol.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "scenario/venue/venuebuttons.h"
#include "common/utils/uiscaler.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/venue/sideviewobjectsmodel.h"

SideViewPlotControl::SideViewPlotControl(Pxl::ScenarioDbManager *manager, QWidget *canvas)
    : PlotControl(canvas)
{
    setObjectName(QStringLiteral("SideViewPlotControl"));
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    // Holds the bar at its size hint, so it follows the width of the selector, which adjusts to
    // its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QMargins margins = layout->contentsMargins();
    margins.setTop(5);
    layout->setContentsMargins(margins);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    inner->setSpacing(0);

    m_link = new QPushButton(this);
    m_link->setObjectName(QStringLiteral("linkButton"));
    m_link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_link->setCheckable(true);
    m_link->setChecked(true);
    m_link->setToolTip(tr("Link view to currently edited object"));
    m_link->setProperty("blockPos", tr("left"));
    m_planeSelector = new QComboBox(this);
    m_planeSelector->setObjectName(QStringLiteral("planeSelector"));
    m_planeSelector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_planeSelector->setMinimumWidth(200);
    m_planeSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_planeSelector->setProperty("blockPos", tr("right"));
    m_move = new QPushButton(this);
    m_move->setObjectName(QStringLiteral("moveButton"));
    m_move->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_move->setCheckable(true);
    m_move->setToolTip(tr("Move Object <small>Ctrl</small>"));
    inner->addWidget(m_link);
    inner->addWidget(m_planeSelector);
    layout->addLayout(inner);
    layout->addWidget(m_move);

    // Without a manager both sources are null: the list stays empty and planeKind() returns 2.
    m_model = new SideViewObjectsModel(manager ? manager->devicesModel() : nullptr,
                                       manager ? manager->listenerObjectsModel() : nullptr, this);
    m_link->setFixedSize(PxaGui::UiScaler::size(QSize(20, 20)));
    m_move->setFixedSize(PxaGui::UiScaler::size(QSize(20, 20)));
    m_planeSelector->setFixedHeight(PxaGui::UiScaler::px(20));
    setVenueButtonIcon(m_link, QStringLiteral("basic-link32"), QStringLiteral("L"));
    setVenueButtonIcon(m_move, QStringLiteral("hand32"), QStringLiteral("M"));
    // Set before the signals are connected, so the row the selector picks for itself at first does
    // not emit planeSelected().
    m_planeSelector->setModel(m_model);

    connect(m_planeSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SideViewPlotControl::planeSelected);
    // activated comes only from the user, not from setCurrentIndex(), so following the edited
    // object in selectEditedRow() does not release the link.
    connect(m_planeSelector, QOverload<int>::of(&QComboBox::activated), this, [this] { m_link->setChecked(false); });
    // Checking the link catches up at once with the object edited last.
    connect(m_link, &QPushButton::toggled, this, [this](bool checked) {
        if (checked)
            selectEditedRow();
    });
    connect(m_move, &QPushButton::toggled, this, [this](bool checked) {
        // setMode() emits the signal itself, so the toggle it causes is kept silent here.
        if (!m_guard)
            emit modeChanged(checked ? Pxl::Orv::MoveMode : Pxl::Orv::DefaultMode);
    });
}

void SideViewPlotControl::setEditedObject(QObject *object)
{
    // Stored even while the link is off, so that checking it later finds the current object.
    m_edited = object;
    if (m_link->isChecked())
        selectEditedRow();
}

void SideViewPlotControl::selectEditedRow()
{
    const int row = m_model->rowOf(m_edited.data());
    // An object without a row, or none at all, leaves the selected plane as it is; passing -1 on
    // would clear the selection.
    if (row >= 0)
        m_planeSelector->setCurrentIndex(row);
}

void SideViewPlotControl::setMode(Pxl::Orv::UiMode mode)
{
    m_guard = true;
    // toggled fires only when the button's state changes. Silencing it and emitting below gives
    // exactly one signal in either case.
    m_move->setChecked(mode == Pxl::Orv::MoveMode);
    m_guard = false;
    // The view's setMode() is connected to this signal and also calls this method. The loop ends
    // because the view has stored its new mode by then and returns when asked for the same one
    // again.
    emit modeChanged(m_move->isChecked() ? Pxl::Orv::MoveMode : Pxl::Orv::DefaultMode);
}

int SideViewPlotControl::planeKind() const
{
    return m_model->rowKind(m_planeSelector->currentIndex());
}

Pxl::LoudspeakerSystemObject *SideViewPlotControl::selectedSpeaker() const
{
    // With no row selected the value is a null pointer, and the cast turns a listener's row into
    // null as well, so callers get a system or null.
    auto *object = m_planeSelector->currentData(Qt::UserRole).value<Pxl::AbstractPersistentObject *>();
    return qobject_cast<Pxl::LoudspeakerSystemObject *>(object);
}

Pxl::ListenerPosition *SideViewPlotControl::selectedListener() const
{
    auto *object = m_planeSelector->currentData(Qt::UserRole).value<Pxl::AbstractPersistentObject *>();
    // The counterpart for listener rows: null for a speaker's row or an empty selection.
    return qobject_cast<Pxl::ListenerPosition *>(object);
}
