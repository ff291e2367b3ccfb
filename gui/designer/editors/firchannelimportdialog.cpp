/*
 * Lets the user pick a preset and then one of its outputs, and hands both to the caller as a
 * preset pointer and a FIR address. A new preset selection refills the channel list; changes of
 * either selection and resets of the channel list end in updateOkButton. No choice is stored: the
 * getters and the button state read the current list selections each time.
 */
#include "designer/editors/firchannelimportdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <stdexcept>

#include "designer/presetlist/presetfirchannelmodel.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/rules/presetaddresses.h"

FirChannelImportDialog::FirChannelImportDialog(Pxl::PresetListSqlModel *presetListModel, QWidget *parent)
    : QDialog(parent), m_presets(presetListModel), m_channels(new PresetFirChannelModel(this))
{
    setObjectName(QStringLiteral("FirChannelImportDialog"));
    setWindowTitle(tr("Import FIR from Preset / Channel..."));
    resize(400, 300);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *presetLabel = new QLabel(tr("Preset"), this);
    presetLabel->setObjectName(QStringLiteral("label"));
    auto *channelLabel = new QLabel(tr("Channel"), this);
    channelLabel->setObjectName(QStringLiteral("label_2"));
    m_presetList = new QListView(this);
    m_presetList->setObjectName(QStringLiteral("presetList"));
    m_channelList = new QListView(this);
    m_channelList->setObjectName(QStringLiteral("channelList"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(presetLabel, 0, 0);
    grid->addWidget(channelLabel, 0, 1);
    grid->addWidget(m_presetList, 1, 0);
    grid->addWidget(m_channelList, 1, 1);
    grid->addWidget(m_buttonBox, 3, 0, 1, 2);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_presetList->setModel(presetListModel);
    m_presetList->setModelColumn(1);
    m_channelList->setModel(m_channels);
    // The lists get their selection models for these models from setModel, so the connections have
    // to come after it.
    connect(m_presetList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FirChannelImportDialog::onPresetSelectionChanged);
    connect(m_channelList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FirChannelImportDialog::updateOkButton);
    // A reset of the channel list drops its selection without announcing it.
    connect(m_channels, &QAbstractItemModel::modelReset, this, &FirChannelImportDialog::updateOkButton);
    updateOkButton();
}

int FirChannelImportDialog::selectedRow(const QListView *view) const
{
    const QModelIndexList rows = view->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

Pxa::DPreset *FirChannelImportDialog::selectedPreset() const
{
    const int row = selectedRow(m_presetList);
    // presetAt can throw std::out_of_range; onPresetSelectionChanged catches it, but another
    // caller of this method has to expect it as well.
    return row < 0 ? nullptr : m_presets->presetAt(row);
}

Pxa::TIAddr FirChannelImportDialog::selectedFirAddress() const
{
    const int row = selectedRow(m_channelList);
    // The row serves as the output index, so the channel list needs one row per output in output
    // order, including those that cannot be selected.
    return row < 0 ? Pxa::TIAddr() : Pxl::outputAddr(row).child(QStringLiteral("fir"));
}

void FirChannelImportDialog::onPresetSelectionChanged()
{
    // Starting from null means that a failed lookup also replaces the former preset in the channel
    // list, instead of leaving its outputs on offer beside the new selection.
    Pxa::DPreset *preset = nullptr;
    try {
        preset = selectedPreset();
    } catch (const std::out_of_range &) {
        // A row without a parsed preset offers no channels.
    }
    m_channels->setPreset(preset);
    updateOkButton();
}

void FirChannelImportDialog::updateOkButton()
{
    const bool presetChosen = selectedRow(m_presetList) >= 0 && m_channels->rowCount() > 0;
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(presetChosen && selectedRow(m_channelList) >= 0);
}
