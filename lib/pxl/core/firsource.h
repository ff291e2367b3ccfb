#pragma once

#include <QObject>

namespace Pxa {
class FirFilter;
}

namespace Pxl {

// What the designer's project model needs of the computations that design the
// crossover FIRs of the working preset: whether they are all done, the FIR of
// one output, and a signal when the last one completes. The signal-flow
// simulation implements it; tests and a designer without that simulation use
// CompleteFirSource.
class FirSource : public QObject
{
    Q_OBJECT
public:
    explicit FirSource(QObject *parent = nullptr);
    ~FirSource() override;

    // True when the FIR of every output has been computed.
    virtual bool allFirsComplete() const = 0;
    // The FIR computed for output `output` (curve (Fir, Output, output)); null
    // when there is none. The filter belongs to the source and stays valid until
    // the source computes again.
    virtual const Pxa::FirFilter *outputFir(int output) const = 0;

signals:
    // The last outstanding FIR computation has completed.
    void allFirsCompleted();
};

// A source whose computations are always complete and that holds no FIR: a
// write of the working preset never waits and stores no taps.
class CompleteFirSource : public FirSource
{
    Q_OBJECT
public:
    explicit CompleteFirSource(QObject *parent = nullptr);

    bool allFirsComplete() const override { return true; }
    const Pxa::FirFilter *outputFir(int) const override { return nullptr; }
};

} // namespace Pxl
