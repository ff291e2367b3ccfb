#pragma once

#include <QDialog>

#include "pxa/tree/tiaddr.h"

class QDialogButtonBox;
class QLabel;
class QListView;
class SiblingListModel;

namespace Pxa {
class DPreset;
}

// Copies the EQ elements of one channel of the preset to the siblings the
// user selects (all that can take them at first). Mode 0 replaces all EQ
// elements of a target, mode 1 only its special ("Room EQ") elements, mode 2
// only the others. A target that cannot be written keeps its elements; the
// other targets are copied all the same, and the failures are shown.
class CopyEqsToSiblingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The preset is not owned.
    CopyEqsToSiblingsDialog(Pxa::DPreset *preset, const Pxa::TIAddr &baseAddress, int mode,
                            const QString &elementName, QWidget *parent = nullptr);

    SiblingListModel *siblingModel() const { return m_model; }

    // Copies the elements to one sibling; throws the tree's or the rules'
    // exception when the target refuses them, with the target unchanged.
    static void copyToSibling(Pxa::DPreset *preset, const Pxa::TIAddr &source, const Pxa::TIAddr &target, int mode);

public slots:
    void accept() override;

private:
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_baseAddress;
    int m_mode;
    QString m_elementName;
    QListView *m_list = nullptr;
    QLabel *m_warning = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    SiblingListModel *m_model = nullptr;
};
