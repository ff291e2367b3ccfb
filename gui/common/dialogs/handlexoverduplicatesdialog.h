#pragma once

#include <QDialog>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/upload/presethelpers.h"

class QLabel;
class QListView;
class QPushButton;

namespace Pxl {

// Asks what to do with crossover presets of an upload that the device holds
// already: skip them, upload them again into their slots, or cancel.
class HandleXoverDuplicatesDialog : public QDialog
{
    Q_OBJECT
public:
    using Position = Pxa::XoverPresetInfoList::Position;

    HandleXoverDuplicatesDialog(const Pxa::XoverPresetInfoList &projectList,
                                const QVector<XoverDuplicatePair> &duplicates, const QString &deviceName,
                                QWidget *parent = nullptr);
    ~HandleXoverDuplicatesDialog() override;

    // Both empty unless the dialog was accepted with their button.
    const QVector<Position> &skipPositions() const { return m_skipPositions; }
    const QVector<Position> &reuploadPositions() const { return m_reuploadPositions; }

private:
    QVector<Position> duplicatePositions() const;

    QVector<XoverDuplicatePair> m_duplicates;
    QVector<Position> m_skipPositions;
    QVector<Position> m_reuploadPositions;
};

} // namespace Pxl
