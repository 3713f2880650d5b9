// Stand-ins for the host's operations. The binding calls no host: the modules' gateways are not
// compiled (unhosted.h), but a compiler that does not optimise may still emit a module's helper
// that only its gateway calls, with that helper's calls of the host. They resolve to these
// stand-ins, which are never reached. One for every operation that hostlayer/include/mex.h
// declares; the signatures do not matter, as only the names are linked.
#include <cstdlib>

#define PIXELGRAPH_NO_HOST(name) \
  extern "C" void name() { std::abort(); }

PIXELGRAPH_NO_HOST(mexErrMsgTxt)
PIXELGRAPH_NO_HOST(mxCreateDoubleMatrix)
PIXELGRAPH_NO_HOST(mxCreateNumericMatrix)
PIXELGRAPH_NO_HOST(mxCreateSparse)
PIXELGRAPH_NO_HOST(mxFree)
PIXELGRAPH_NO_HOST(mxGetClassID)
PIXELGRAPH_NO_HOST(mxGetData)
PIXELGRAPH_NO_HOST(mxGetElementSize)
PIXELGRAPH_NO_HOST(mxGetIr)
PIXELGRAPH_NO_HOST(mxGetJc)
PIXELGRAPH_NO_HOST(mxGetM)
PIXELGRAPH_NO_HOST(mxGetN)
PIXELGRAPH_NO_HOST(mxGetNumberOfElements)
PIXELGRAPH_NO_HOST(mxGetNzmax)
PIXELGRAPH_NO_HOST(mxGetPi)
PIXELGRAPH_NO_HOST(mxGetPr)
PIXELGRAPH_NO_HOST(mxGetScalar)
PIXELGRAPH_NO_HOST(mxIsChar)
PIXELGRAPH_NO_HOST(mxIsComplex)
PIXELGRAPH_NO_HOST(mxIsDouble)
PIXELGRAPH_NO_HOST(mxIsEmpty)
PIXELGRAPH_NO_HOST(mxIsInt32)
PIXELGRAPH_NO_HOST(mxIsLogical)
PIXELGRAPH_NO_HOST(mxIsSingle)
PIXELGRAPH_NO_HOST(mxIsSparse)
PIXELGRAPH_NO_HOST(mxIsUint32)
PIXELGRAPH_NO_HOST(mxMalloc)
PIXELGRAPH_NO_HOST(mxRealloc)
PIXELGRAPH_NO_HOST(mxSetData)
PIXELGRAPH_NO_HOST(mxSetM)
