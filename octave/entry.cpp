// The Octave function of one native module: built with NATIVE_MODULE set to the module's name
// and linked with the module's gateway and kernel, whose mexFunction it calls through host.cpp.
#include <octave/oct.h>

#include "native.h"

#if !defined(NATIVE_MODULE)
#error "NATIVE_MODULE names the module"
#endif

// Everything else in the module file is hidden (it is built with hidden visibility where the
// compiler has it): a module's mx operations and mexFunction must never resolve to another
// module's, nor to the MEX interface of Octave itself.
#if defined(_WIN32)
#define NATIVE_EXPORT OCTAVE_EXPORT
#elif defined(__GNUC__)
#define NATIVE_EXPORT __attribute__((visibility("default")))
#else
#define NATIVE_EXPORT
#endif

extern "C" void mexFunction(int nOut, mxArray_tag* outArgs[], int nIn, const mxArray_tag* inArgs[]);

#define NATIVE_STRING(x) #x
#define NATIVE_ENTRY(name)                                                                  \
  static octave_value_list F##name(const octave_value_list& args, int nargout) {            \
    return native::call(NATIVE_STRING(name), mexFunction, args, nargout);                   \
  }                                                                                         \
  extern "C" NATIVE_EXPORT octave_function* G##name(const octave::dynamic_library& library, \
                                                    bool relative) {                        \
    return native::install(library, relative, NATIVE_STRING(name), F##name);                \
  }
// The name is expanded before it is pasted into the function names.
#define NATIVE_DEFINE(name) NATIVE_ENTRY(name)

NATIVE_DEFINE(NATIVE_MODULE)
