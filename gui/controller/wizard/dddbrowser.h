#pragma once

#include <QDialog>
#include <QSharedPointer>

namespace Pxl {
class DsdDddFacade;
}

namespace TarnixCon {

class XoverPresetFinder;

// "Speaker Preset Browser": a free-standing window over the speaker presets
// of one source (the local library, a definition file or a live amplifier).
// The presets of any source but the local library can be copied.
class DddBrowser : public QDialog
{
    Q_OBJECT

public:
    DddBrowser(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent = nullptr);
    ~DddBrowser() override;

    XoverPresetFinder *finder() const { return m_finder; }

private:
    QSharedPointer<Pxl::DsdDddFacade> m_facade;
    XoverPresetFinder *m_finder = nullptr;
};

} // namespace TarnixCon
