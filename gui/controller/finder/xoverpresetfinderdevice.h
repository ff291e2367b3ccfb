#pragma once

#include <QVector>

#include "controller/finder/xoverpresetfinder.h"

class QAction;

namespace Pxl {
class XoverPresetMimeData;
} // namespace Pxl

namespace TarnixCon {

// The speaker presets of a connected device: presets copied elsewhere can be
// pasted onto the device, presets on the device can be removed, and the
// details tell whether a preset is on the device and in the local library.
class XoverPresetFinderDevice : public XoverPresetFinder
{
    Q_OBJECT
public:
    explicit XoverPresetFinderDevice(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent = nullptr);
    ~XoverPresetFinderDevice() override;

    QAction *pasteAction() const { return m_pasteAction; }
    QAction *removeAction() const { return m_removeAction; }

signals:
    void uploadRequested(const Pxl::XoverPresetMimeData *data);
    void deleteRequested(const QVector<Pxa::XoverPresetInfoList::Info> &infos);

protected:
    FinderStatus statusFor(const QModelIndexList &indexes) const override;
    void configureView(QAbstractItemView *view) override;
    void updateActions() override;

private:
    void updatePasteAction();
    // The entries under the active selection that stand in a device slot.
    QVector<Pxa::XoverPresetInfoList::Info> removableInfos() const;

    QAction *m_pasteAction;
    QAction *m_removeAction;
    QPixmap m_checkIcon;
    QPixmap m_blockIcon;
};

} // namespace TarnixCon
