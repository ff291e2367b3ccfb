#pragma once

#include <QObject>

// The input channel that the preset designer has selected, for the views that
// follow it (the plot group shows that input's curves). The designer window
// supplies it; views only read it and follow its change signal.
class SelectedInputSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SelectedInputSource() override;

    // The selected input's index; -1 when none is selected.
    virtual int currentlySelectedInput() const = 0;

signals:
    void currentlySelectedInputChanged(int input);
};
