#pragma once

#include <QDialog>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"

class QLabel;
class QListView;
class QPushButton;

namespace TarnixCon {

// Asks before speaker presets are removed from a device: lists the presets,
// says how many of them cannot be restored from the local library and warns
// when some of them are in use. Accepted means "delete".
class ConfirmDeleteXoversDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmDeleteXoversDialog(const QVector<Pxa::XoverPresetInfoList::Info> &entries, const QString &deviceName,
                              bool inUse, int notInLibrary, QWidget *parent = nullptr);

    // The question for n presets of which notInLibrary are missing from the
    // local library.
    static QString explanationText(int n, int notInLibrary, const QString &deviceName);

private:
    QLabel *m_explanation;
    QListView *m_listView;
    QLabel *m_useWarningLabel;
    QPushButton *m_cancelButton;
    QPushButton *m_deleteButton;
};

} // namespace TarnixCon
