#pragma once

#include <qwt_matrix_raster_data.h>

// The raster of an SPL map: a matrix of levels over a rectangle of the view.
class MappingData : public QwtMatrixRasterData
{
};
