// The mx/mex operations of the native Octave form under their C names, as the modules declare
// them (our mex.h), each handed to its implementation in host.cpp.
#include <type_traits>

#include "mex.h"
#include "native.h"

// Octave indexes with signed 64-bit integers: a sparse matrix's row indices and column starts are
// handed to Octave as they are.
static_assert(std::is_same<mwIndex, int64_t>::value && std::is_same<mwSize, int64_t>::value,
              "the native Octave form is built with the host layer's 64-bit signed indices");

extern "C" {

// native::fail is declared noreturn, so nothing after this call in the gateway ever runs.
void mexErrMsgTxt(const char* text) { native::fail(text); }

size_t mxGetM(const mxArray* a) { return static_cast<size_t>(native::rows(a)); }
size_t mxGetN(const mxArray* a) { return static_cast<size_t>(native::columns(a)); }
size_t mxGetNumberOfElements(const mxArray* a) { return static_cast<size_t>(native::elements(a)); }
size_t mxGetElementSize(const mxArray* a) { return native::elementSize(a); }
// The host's plain int class code is cast to mxClassID without any mapping, so the host must
// number classes the way our mex.h enum does.
mxClassID mxGetClassID(const mxArray* a) { return static_cast<mxClassID>(native::classOf(a)); }
bool mxIsDouble(const mxArray* a) { return native::is(a, native::kDouble); }
bool mxIsSingle(const mxArray* a) { return native::is(a, native::kSingle); }
bool mxIsUint32(const mxArray* a) { return native::is(a, native::kUint32); }
bool mxIsInt32(const mxArray* a) { return native::is(a, native::kInt32); }
bool mxIsLogical(const mxArray* a) { return native::is(a, native::kLogical); }
bool mxIsChar(const mxArray* a) { return native::is(a, native::kChar); }
// Besides double and single, every class code from mxINT8_CLASS through mxUINT64_CLASS counts as
// numeric, which relies on the integer classes lying contiguously in mxClassID.
bool mxIsNumeric(const mxArray* a) {
  const int cls = native::classOf(a);
  return cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS ||
         (cls >= mxINT8_CLASS && cls <= mxUINT64_CLASS);
}
bool mxIsSparse(const mxArray* a) { return native::is(a, native::kSparse); }
bool mxIsComplex(const mxArray* a) { return native::is(a, native::kComplex); }
bool mxIsEmpty(const mxArray* a) { return native::is(a, native::kEmpty); }
// The real data is taken as double, so values read through this pointer mean something only when
// the array's class is double, as for mxGetPi below.
double* mxGetPr(const mxArray* a) { return static_cast<double*>(native::realData(a)); }
double* mxGetPi(const mxArray* a) { return static_cast<double*>(native::imagData(a)); }
void* mxGetData(const mxArray* a) { return native::realData(a); }
// The static_assert above makes mwIndex int64_t, so the host's row indices and column starts pass
// through as the very same pointers, with no conversion.
mwIndex* mxGetIr(const mxArray* a) { return native::rowIndices(a); }
mwIndex* mxGetJc(const mxArray* a) { return native::columnStarts(a); }
mwSize mxGetNzmax(const mxArray* a) { return native::capacity(a); }
double mxGetScalar(const mxArray* a) { return native::scalar(a); }

// Only mxCOMPLEX asks for an imaginary part; any other complexity value creates a real array.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return native::createDense(m, n, mxDOUBLE_CLASS, complexity == mxCOMPLEX);
}
// This is the same dense creation as mxCreateDoubleMatrix, with the caller's class code passed on
// unchecked.
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity complexity) {
  return native::createDense(m, n, cls, complexity == mxCOMPLEX);
}
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  return native::createSparse(m, n, nzmax, complexity == mxCOMPLEX);
}
void* mxRealloc(void* ptr, size_t size) { return native::resize(ptr, size); }
void* mxMalloc(size_t size) { return native::temporary(size); }
void mxFree(void* ptr) { native::release(ptr); }
void mxSetData(mxArray* a, void* data) { native::setData(a, data); }
void mxSetM(mxArray* a, mwSize m) { native::setRows(a, m); }

}  // extern "C"
