// Included first by each file of the binding that compiles a module's source. A module's gateway
// needs a host; here it becomes a function template that is never instantiated, so the module's
// kernel, its own checks and its texts come without any reference to the host's operations. The
// host layer's mex.h gives only the types: mwIndex is 32-bit, as scipy's int32 index arrays,
// unless the file asks for 64-bit first.
#ifndef PIXELGRAPH_PYTHON_UNHOSTED_H
#define PIXELGRAPH_PYTHON_UNHOSTED_H

#if !defined(HOSTLAYER_INDEX_INT64)
#define HOSTLAYER_INDEX_INT32
#endif
// Before the macro below, so that mex.h's own declaration of mexFunction stays a declaration.
#include "mex.h"

#define mexFunction(...)                  \
  pixelgraphUnhostedGateway(__VA_ARGS__); \
  template <class = void>                 \
  void pixelgraphUnhostedGatewayBody(__VA_ARGS__)

// Helpers of a module that only its gateway calls are now not needed, which clang reports. (Where
// a compiler still emits them, their calls of the host go to nohost.cpp.)
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunneeded-internal-declaration"
#endif

// A module's texts by the names of their constants, for the exceptions of the binding.
#define PIXELGRAPH_TEXT(name) \
  { #name, name }

#endif
