// The native Octave form of a module (NAME.oct): the module's gateway and kernel, built unchanged
// against the mx/mex operations of host.cpp, which read the caller's values as Octave's
// MEX interface presents them and hand created arrays to Octave without a copy.
//
// Three kinds of source meet here and must not see each other's declarations: the modules and
// mx.cpp see our mex.h, host.cpp and entry.cpp see Octave's headers (which declare their own
// mxArray and mx types). This header uses neither: the array is the incomplete struct that our
// mex.h names mxArray, sizes are 64-bit as in both, class codes and complexity plain ints.
#ifndef OCTAVE_NATIVE_H
#define OCTAVE_NATIVE_H

#include <cstddef>
#include <cstdint>

struct mxArray_tag;
class octave_function;
class octave_value_list;
namespace octave {
class dynamic_library;
}

namespace native {

// The entry every module defines (mexFunction).
using Gateway = void (*)(int, mxArray_tag*[], int, const mxArray_tag*[]);
// The function Octave calls for the module.
using Function = octave_value_list (*)(const octave_value_list&, int);

// What Octave's loader asks a native module for: the function, documented by the help file
// NAME.m beside the module file, as Octave documents a MEX file.
octave_function* install(const octave::dynamic_library& library, bool relative, const char* name,
                         Function function);

// One call of the module: the arguments as the gateway's inputs, its results as Octave values.
octave_value_list call(const char* name, Gateway gateway, const octave_value_list& args,
                       int nargout);

// The mx/mex operations over the arrays of the current call (mx.cpp gives them their C names).
[[noreturn]] void fail(const char* text);
int64_t rows(const mxArray_tag* a);
int64_t columns(const mxArray_tag* a);
int64_t elements(const mxArray_tag* a);
size_t elementSize(const mxArray_tag* a);
int classOf(const mxArray_tag* a);
enum Predicate { kDouble, kSingle, kUint32, kInt32, kLogical, kChar, kSparse, kComplex, kEmpty };
bool is(const mxArray_tag* a, Predicate p);
void* realData(const mxArray_tag* a);
void* imagData(const mxArray_tag* a);
int64_t* rowIndices(const mxArray_tag* a);
int64_t* columnStarts(const mxArray_tag* a);
int64_t capacity(const mxArray_tag* a);
double scalar(const mxArray_tag* a);
mxArray_tag* createDense(int64_t m, int64_t n, int classId, bool complex);
mxArray_tag* createSparse(int64_t m, int64_t n, int64_t nzmax, bool complex);
void* resize(void* block, size_t bytes);
void* temporary(size_t bytes);
void release(void* block);
void setData(mxArray_tag* a, void* block);
void setRows(mxArray_tag* a, int64_t m);

}  // namespace native

#endif
