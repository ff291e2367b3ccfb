/*
 * Defines constructors that pass the parent on to QObject, and a defaulted destructor.
 */
#include "pxl/core/firsource.h"

namespace Pxl {

FirSource::FirSource(QObject *parent) : QObject(parent) {}

FirSource::~FirSource() = default;

CompleteFirSource::CompleteFirSource(QObject *parent) : FirSource(parent) {}

} // namespace Pxl
