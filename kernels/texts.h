// A module's error texts by the names of their constants, for the front ends that report or
// compare them by name (the Python binding raises them, its package looks them up). Each
// kernels/NAME.h declares its module's texts as constants, in the order the gateway checks them,
// and kernels/NAME.cpp lists them in that order in NAMETexts, ending with {nullptr, nullptr}.
#ifndef KERNELS_TEXTS_H
#define KERNELS_TEXTS_H

struct KernelText {
  const char* name;
  const char* text;
};

// An entry of a table: the constant's name and its text.
#define PIXELGRAPH_TEXT(constant) \
  { #constant, constant }

#endif
