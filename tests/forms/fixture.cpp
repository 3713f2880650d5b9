// A minimal module for the tests of the form checkers: it reads an input, computes in double and
// fails through the host, like every module. FIXTURE_EXTRA_IMPORT adds a call of a host-layer
// function that no module may import; FIXTURE_LIBM a call of libm; FIXTURE_WIDE_DIVISION a 64-bit
// integer division, which 32-bit x86 code leaves to a helper of libgcc (its quotient is made
// 32-bit before it becomes a double: a 64-bit integer becomes a double through x87 there);
// FIXTURE_API_VERSION defines the API level record of MATLAB's mex.
#include "mex.h"
#ifdef FIXTURE_EXTRA_IMPORT
#include "hostlayer.h"
#endif
#ifdef FIXTURE_LIBM
#include <cmath>
#endif

#ifdef FIXTURE_API_VERSION
// What MATLAB's mex adds to a module to record its array API level (the values here are ours).
extern "C" void mexfilerequiredapiversion(unsigned int* built, unsigned int* target) {
  *built = 0;
  *target = 0;
}
#endif

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn < 1) mexErrMsgTxt("One input argument required");
#ifdef FIXTURE_EXTRA_IMPORT
  hostlayer::clearCounters();
#endif
  const double* v = mxGetPr(inArgs[0]);
  volatile double scaled = v[0] * 0.5 + static_cast<double>(mxGetM(inArgs[0]));
#ifdef FIXTURE_LIBM
  scaled = std::exp(scaled);
#endif
#ifdef FIXTURE_WIDE_DIVISION
  volatile unsigned long long wide = 1ull << 40;
  scaled = scaled + static_cast<double>(static_cast<unsigned>(wide / (mxGetN(inArgs[0]) + 1)));
#endif
  outArgs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (nOut > 1 || !outArgs[0]) mexErrMsgTxt("Too many output arguments");
  mxGetPr(outArgs[0])[0] = scaled;
}
