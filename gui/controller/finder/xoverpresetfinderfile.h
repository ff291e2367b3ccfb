#pragma once

#include "controller/finder/xoverpresetfinder.h"

class QAction;

namespace TarnixCon {

// The speaker presets of a file: selected presets are copied to the
// clipboard or dragged onto a device.
class XoverPresetFinderFile : public XoverPresetFinder
{
    Q_OBJECT
public:
    explicit XoverPresetFinderFile(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent = nullptr);
    ~XoverPresetFinderFile() override;

    QAction *copyAction() const { return m_copyAction; }

protected:
    FinderStatus statusFor(const QModelIndexList &indexes) const override;
    void configureView(QAbstractItemView *view) override;
    void updateActions() override;

private:
    void copySelection();

    QAction *m_copyAction;
};

} // namespace TarnixCon
