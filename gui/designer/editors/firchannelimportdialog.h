#pragma once

#include <QDialog>

#include "pxa/tree/tiaddr.h"

class PresetFirChannelModel;
class QAbstractItemModel;
class QDialogButtonBox;
class QListView;

namespace Pxl {
class PresetListSqlModel;
}

namespace Pxa {
class DPreset;
}

// Chooses an output of a preset of the project whose FIR taps are to be taken
// over: the presets on the left, the outputs of the selected preset on the
// right (only outputs with imported taps can be selected). OK is enabled only
// while both a preset and an output are selected.
class FirChannelImportDialog : public QDialog
{
    Q_OBJECT

public:
    // The preset list is borrowed.
    FirChannelImportDialog(Pxl::PresetListSqlModel *presetListModel, QWidget *parent = nullptr);

    // The preset of the selected row (owned by the preset list), null when
    // none is selected.
    Pxa::DPreset *selectedPreset() const;
    // "device"/"output"[r]/"fir" of the selected output row; empty when none.
    Pxa::TIAddr selectedFirAddress() const;

private:
    void onPresetSelectionChanged();
    void updateOkButton();
    int selectedRow(const QListView *view) const;

    Pxl::PresetListSqlModel *m_presets;
    PresetFirChannelModel *m_channels;
    QListView *m_presetList;
    QListView *m_channelList;
    QDialogButtonBox *m_buttonBox;
};
