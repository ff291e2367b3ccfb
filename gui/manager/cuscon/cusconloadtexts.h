#pragma once

#include <QString>

// The three warnings of loading a custom controller before it is saved or
// edited: an incomplete definition with values in step, values out of step,
// and both at once.
struct CusConLoadTexts
{
    QString incomplete;
    QString notInSync;
    QString incompleteNotInSync;

    // Translated once, on first use, and kept for the run.
    static const CusConLoadTexts &save();
    static const CusConLoadTexts &edit();
};
