#pragma once

#include <complex>

// Armadillo's vector types as headers name them in declarations only (return
// and parameter types of functions defined elsewhere). <armadillo> takes
// several CPU-seconds to parse in every translation unit that includes it, and
// most files that see such an interface never touch a vector. A file that
// makes, reads or returns one of these vectors includes <armadillo> itself.
// These are the library's own declarations (a typedef may be declared again
// for the same type), so an armadillo that declares them otherwise fails to
// compile wherever both are seen, rather than linking something else.
namespace arma {
template<typename eT> class Col;
typedef Col<std::complex<float>> cx_fvec;
} // namespace arma
