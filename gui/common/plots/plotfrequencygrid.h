#pragma once

#include <QVector>

// The program-wide frequencies of response plots: 1000 values spaced
// logarithmically from 20 Hz to 20 kHz, both ends included (built once).
const QVector<double> &plotFrequencyGrid();
