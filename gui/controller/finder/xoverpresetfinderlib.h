#pragma once

#include "controller/finder/xoverpresetfinder.h"

namespace TarnixCon {

// The speaker presets of a library, to browse and select only.
class XoverPresetFinderLib : public XoverPresetFinder
{
    Q_OBJECT
public:
    explicit XoverPresetFinderLib(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent = nullptr);
    ~XoverPresetFinderLib() override;

protected:
    FinderStatus statusFor(const QModelIndexList &indexes) const override;
    void configureView(QAbstractItemView *view) override;
    void updateActions() override;
};

} // namespace TarnixCon
