# How every module is built and checked, written once. CMakeLists.txt names the modules, one
# pixelgraph_add_module() line each; this file holds the flags, the index widths, the delivered
# forms and what each kind of build folder makes of a module:
#
#   native    (the default) the tests in every index width, NAME.mexa64 and its checks, the
#             Octave module NAME.mex (mkoctfile) with the Octave suites, the package, the kernel
#             benchmarks; with -DSANITIZE=ON the same under AddressSanitizer and
#             UndefinedBehaviorSanitizer, in one index width
#   linux32   (cmake/linux-i686.cmake) NAME.mexglx, the tests as 32-bit programs
#   win32     (cmake/mingw-i686.cmake) NAME.mexw32, the tests under wine
#   fuzz      (-DPIXELGRAPH_FUZZ=ON, clang) the libFuzzer target of every module
#
# Every folder writes manifest.txt: the modules, their forms and the files built here, which the
# tools (dist, the Octave package, the Octave suites) read instead of a list of their own.
include_guard(GLOBAL)

option(WERROR "Treat warnings as errors" ON)
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PIXELGRAPH_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(BUILD_BENCHMARKS "Build the Google Benchmark binary" ON)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

set(PG_SOURCE ${CMAKE_SOURCE_DIR})
if(PIXELGRAPH_FUZZ)
  set(PG_KIND fuzz)
elseif(WIN32)
  set(PG_KIND win32)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(PG_KIND linux32)
else()
  set(PG_KIND native)
endif()

# ---- Flags -------------------------------------------------------------------------------------
# Results depend bit for bit on IEEE double arithmetic: no contraction into fused multiply-add,
# and SSE2 rather than x87 on 32-bit x86.
set(PIXELGRAPH_FP_FLAGS -ffp-contract=off)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86|AMD64|x86_64")
  list(APPEND PIXELGRAPH_FP_FLAGS -msse2 -mfpmath=sse)
endif()
set(PIXELGRAPH_WARNINGS -Wall -Wextra -Wshadow -Wpedantic)
if(WERROR)
  list(APPEND PIXELGRAPH_WARNINGS -Werror)
endif()
set(PIXELGRAPH_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                              -fno-omit-frame-pointer)
set(PIXELGRAPH_SANITIZE_LINK_FLAGS -fsanitize=address,undefined)
# The test programs themselves are compiled without optimisation: they are checks, not what is
# measured or delivered, and at -O2 under the sanitizers each takes some 20 s to compile. The
# module sources keep the build type's flags.
set(PIXELGRAPH_TEST_DRIVER_FLAGS -O0)

# ---- Index widths of the host layer -------------------------------------------------------------
# int32: the original host; int64: GNU Octave; uint64: size_t, as in current MATLAB.
set(PIXELGRAPH_WIDTH_DEFINE_int32 HOSTLAYER_INDEX_INT32)
set(PIXELGRAPH_WIDTH_DEFINE_int64 HOSTLAYER_INDEX_INT64)
set(PIXELGRAPH_WIDTH_DEFINE_uint64 HOSTLAYER_INDEX_UINT64)
# The widths each kind of folder tests in, and the width of the fast loop (make check).
set(PIXELGRAPH_WIDTHS_native int32 int64 uint64)
# Under the sanitizers one width: the element counts of every array are the same in all three,
# so a read or write outside an array is outside it in each; what the width changes is the
# arithmetic on indices, whose signed overflow is likeliest in 32 bits. Octave's width (int64) is
# sanitized in the Octave suite and by fuzzing.
set(PIXELGRAPH_WIDTHS_sanitize int32)
set(PIXELGRAPH_WIDTHS_linux32 int32 uint64)
set(PIXELGRAPH_WIDTHS_win32 int32)
set(FUZZ_WIDTH int64 CACHE STRING "Index width of the host layer under the fuzzer")
set(PIXELGRAPH_WIDTHS_fuzz ${FUZZ_WIDTH})
set(PIXELGRAPH_CHECK_WIDTH int64)
if(PG_KIND STREQUAL native AND SANITIZE)
  set(PG_WIDTHS ${PIXELGRAPH_WIDTHS_sanitize})
else()
  set(PG_WIDTHS ${PIXELGRAPH_WIDTHS_${PG_KIND}})
endif()

# ---- The delivered forms ------------------------------------------------------------------------
# For each: the kind of folder that builds it, its checker (tools/), its platform. docs/forms.md
# says how each is built and what its checks mean.
set(PIXELGRAPH_FORMS mexa64 mex oct mexglx mexw32 mexmac)
set(PIXELGRAPH_FORM_mexa64 native check-mexa64.sh
    "Linux x86-64, MATLAB's 64-bit array API (separate complex, -R2017b)")
set(PIXELGRAPH_FORM_mex native check-exports.sh "Linux x86-64, GNU Octave")
set(PIXELGRAPH_FORM_oct native check-oct-exports.sh "Linux x86-64, GNU Octave, native form")
set(PIXELGRAPH_FORM_mexglx linux32 check-mexglx.sh "Linux 32-bit x86")
set(PIXELGRAPH_FORM_mexw32 win32 check-mexw32.sh "Windows 32-bit x86")
set(PIXELGRAPH_FORM_mexmac none "" "Mac OS X on PowerPC (no toolchain here: documented, not built)")
# The host layer's width behind each host library the forms link against.
set(PIXELGRAPH_HOST_WIDTH_native uint64)
set(PIXELGRAPH_HOST_WIDTH_linux32 int32)
set(PIXELGRAPH_HOST_WIDTH_win32 int32)

# ---- The wine environment -----------------------------------------------------------------------
# Every Windows test program shares one prefix inside the build folder, made once before the
# tests (tests started together on a missing prefix race to create it), without the .NET and
# browser components that wine would otherwise offer to install.
set(PIXELGRAPH_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
                        WINEDLLOVERRIDES=mscoree,mshtml=)

# ---- What every module source is compiled with ---------------------------------------------------
set(PIXELGRAPH_MODULE_INCLUDES ${PG_SOURCE}/common ${PG_SOURCE}/kernels)
file(GLOB PIXELGRAPH_COMMON_DEPS CONFIGURE_DEPENDS ${PG_SOURCE}/common/* ${PG_SOURCE}/kernels/*.h
     ${PG_SOURCE}/hostlayer/include/*.h)

# The kernels a module links besides its own, kernels/uses.txt ("module: kernel ..." a line), read
# once: PIXELGRAPH_USES_<module> for each module it names.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PG_SOURCE}/kernels/uses.txt)
file(STRINGS ${PG_SOURCE}/kernels/uses.txt _pg_uses_lines REGEX "^[a-z0-9_]+:")
foreach(line IN LISTS _pg_uses_lines)
  string(REGEX MATCH "^([a-z0-9_]+):(.*)$" _ "${line}")
  separate_arguments(_pg_used UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(PIXELGRAPH_USES_${CMAKE_MATCH_1} ${_pg_used})
endforeach()

# The files of one kernel: kernels/NAME.cpp and any kernels/NAME_*.cpp (a part of the kernel in a
# file of its own).
function(_pixelgraph_kernel_files name var)
  file(GLOB parts CONFIGURE_DEPENDS ${PG_SOURCE}/kernels/${name}_*.cpp)
  set(${var} ${PG_SOURCE}/kernels/${name}.cpp ${parts} PARENT_SCOPE)
endfunction()

# pixelgraph_kernel_sources(NAME VAR): the kernel files a module compiles beside its gateway
# modules/NAME.cpp, in every front end: its own kernel's, then those of the kernels kernels/uses.txt
# names for it.
function(pixelgraph_kernel_sources name var)
  set(files "")
  foreach(k ${name} ${PIXELGRAPH_USES_${name}})
    _pixelgraph_kernel_files(${k} own)
    list(APPEND files ${own})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

if(NOT PG_KIND STREQUAL fuzz)
  add_compile_options(${PIXELGRAPH_WARNINGS} ${PIXELGRAPH_FP_FLAGS})
  if(SANITIZE)
    add_compile_options(${PIXELGRAPH_SANITIZE_FLAGS})
    add_link_options(${PIXELGRAPH_SANITIZE_LINK_FLAGS})
  endif()
endif()

enable_testing()
# The fast loop's programs (make check builds this target, then runs the tests labelled check).
add_custom_target(check_deps)
# What the tests of this folder are, for the manifest (each kind adds its part).
set(PIXELGRAPH_SUITE "")
if(PG_KIND STREQUAL fuzz)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
else()
  if(CMAKE_CROSSCOMPILING)
    include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)
  else()
    find_package(GTest REQUIRED)
  endif()
  # The host layer in each width tested here.
  foreach(w IN LISTS PG_WIDTHS)
    add_library(hostlayer_${w} STATIC ${PG_SOURCE}/hostlayer/src/mx.cpp
                                      ${PG_SOURCE}/hostlayer/src/mex.cpp)
    target_include_directories(hostlayer_${w} PUBLIC ${PG_SOURCE}/hostlayer/include)
    target_compile_definitions(hostlayer_${w} PUBLIC ${PIXELGRAPH_WIDTH_DEFINE_${w}})
  endforeach()
  include(${CMAKE_CURRENT_LIST_DIR}/forms.cmake)
  if(PG_KIND STREQUAL native)
    include(${CMAKE_CURRENT_LIST_DIR}/octave.cmake)
    if(BUILD_BENCHMARKS AND NOT SANITIZE)
      find_package(benchmark REQUIRED)
      add_executable(kernel_bench ${PG_SOURCE}/bench/kernel_bench.cpp
                                  ${PG_SOURCE}/bench/bench_copy.cpp)
      target_include_directories(kernel_bench PRIVATE ${PG_SOURCE}/kernels
                                                      ${PG_SOURCE}/tests/support)
      target_link_libraries(kernel_bench PRIVATE benchmark::benchmark)
    endif()
  endif()
endif()

# A test program: its source compiled for the test, the module source as the build type has it.
function(_pixelgraph_test_program target)
  add_executable(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES} ${PG_SOURCE}/tests
                                               ${PG_SOURCE}/tests/support)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "/tests/")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${PIXELGRAPH_TEST_DRIVER_FLAGS}")
    endif()
  endforeach()
  if(PG_KIND STREQUAL win32)
    # A test program holding the host layer and one module carries its runtime with it.
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# pixelgraph_add_module(NAME FORMS form...): everything this folder builds and checks of a module.
# Its own files: modules/NAME.cpp (the gateway), kernels/NAME.h and kernels/NAME.cpp (the kernel,
# its texts and host-free checks), tests/NAME_test.cpp, toolbox/NAME.m (the help),
# tests/octave/test_NAME.m, fuzz/fuzz_NAME.cpp and its corpus, bench/bench_NAME.cpp.
function(pixelgraph_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FORMS")
  foreach(f modules/${name}.cpp kernels/${name}.h kernels/${name}.cpp tests/${name}_test.cpp
            toolbox/${name}.m tests/octave/test_${name}.m fuzz/fuzz_${name}.cpp)
    if(NOT EXISTS ${PG_SOURCE}/${f})
      message(FATAL_ERROR "module ${name}: ${f} is missing (docs/maintaining.md)")
    endif()
  endforeach()
  foreach(form IN LISTS arg_FORMS)
    if(NOT form IN_LIST PIXELGRAPH_FORMS)
      message(FATAL_ERROR "module ${name}: unknown form ${form} (one of ${PIXELGRAPH_FORMS})")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PIXELGRAPH_MODULES ${name})
  set_property(GLOBAL PROPERTY PIXELGRAPH_FORMS_${name} ${arg_FORMS})
  pixelgraph_kernel_sources(${name} kernel)
  set(src ${PG_SOURCE}/modules/${name}.cpp ${kernel})

  if(PG_KIND STREQUAL fuzz)
    # A module that links other kernels (kernels/uses.txt) is not fuzzed yet: its fuzz target is
    # a stub (fuzz/fuzz_NAME.cpp says so).
    if(NOT PIXELGRAPH_USES_${name})
      pixelgraph_fuzz_target(${name})
    endif()
    return()
  endif()

  foreach(w IN LISTS PG_WIDTHS)
    _pixelgraph_test_program(test_${name}_${w} ${src} ${PG_SOURCE}/tests/${name}_test.cpp)
    target_link_libraries(test_${name}_${w} PRIVATE hostlayer_${w} GTest::gtest_main)
    add_test(NAME unit_${name}_${w} COMMAND test_${name}_${w})
    set(labels unit)
    if(w STREQUAL PIXELGRAPH_CHECK_WIDTH)
      list(APPEND labels check)
      add_dependencies(check_deps test_${name}_${w})
    endif()
    set_tests_properties(unit_${name}_${w} PROPERTIES LABELS "${labels}")
  endforeach()

  foreach(form IN LISTS arg_FORMS)
    list(GET PIXELGRAPH_FORM_${form} 0 kind)
    if(NOT kind STREQUAL PG_KIND)
      continue()
    endif()
    if(form STREQUAL mex)
      pixelgraph_octave_module(${name})
    elseif(form STREQUAL oct)
      pixelgraph_octave_native_module(${name})
    else()
      pixelgraph_form_library(${name}_${form} FORM ${form} NAME ${name} SOURCES ${src})
      set_property(GLOBAL APPEND PROPERTY PIXELGRAPH_FORM_TARGETS_${form} ${name}_${form})
      list(GET PIXELGRAPH_FORM_${form} 1 checker)
      if(SANITIZE)
        # Sanitized modules need the sanitizer runtimes and are never delivered: exports only.
        set(checker check-exports.sh)
      endif()
      add_test(NAME exports_${name}_${form}
               COMMAND ${PG_SOURCE}/tools/${checker} $<TARGET_FILE:${name}_${form}>)
      set_tests_properties(exports_${name}_${form} PROPERTIES LABELS forms)
    endif()
  endforeach()

  if(TARGET kernel_bench AND EXISTS ${PG_SOURCE}/bench/bench_${name}.cpp)
    # The kernels alone, without their gateways: no host in the benchmark binary.
    target_sources(kernel_bench PRIVATE ${kernel} ${PG_SOURCE}/bench/bench_${name}.cpp)
  endif()
endfunction()

# pixelgraph_add_test_variant(NAME VARIANT DEFINE): the module's tests again, in every index
# width of this folder, with its source compiled with DEFINE (a path of the module compiled out,
# so that the gateway's tests run on the other one too).
function(pixelgraph_add_test_variant name variant define)
  if(PG_KIND STREQUAL fuzz)
    return()
  endif()
  pixelgraph_kernel_sources(${name} kernel)
  foreach(w IN LISTS PG_WIDTHS)
    set(t test_${name}_${variant}_${w})
    _pixelgraph_test_program(${t} ${PG_SOURCE}/modules/${name}.cpp ${kernel}
                             ${PG_SOURCE}/tests/${name}_test.cpp)
    target_compile_definitions(${t} PRIVATE ${define})
    target_link_libraries(${t} PRIVATE hostlayer_${w} GTest::gtest_main)
    add_test(NAME unit_${name}_${variant}_${w} COMMAND ${t})
    set_tests_properties(unit_${name}_${variant}_${w} PROPERTIES LABELS unit)
  endforeach()
endfunction()

# pixelgraph_add_kernel(NAME USES module...): a kernel of its own, kernels/NAME.cpp, that no
# module delivers and the bindings use, and its tests, tests/NAME_test.cpp, with the kernels of the
# modules it calls, in one index width: the fast loop's where this folder tests in it, else its
# first.
function(pixelgraph_add_kernel name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  if(PG_KIND STREQUAL fuzz)
    return()
  endif()
  list(GET PG_WIDTHS 0 w)
  if(PIXELGRAPH_CHECK_WIDTH IN_LIST PG_WIDTHS)
    set(w ${PIXELGRAPH_CHECK_WIDTH})
  endif()
  set(t test_${name}_${w})
  pixelgraph_kernel_sources(${name} sources)
  foreach(m IN LISTS arg_USES)
    pixelgraph_kernel_sources(${m} used)
    list(APPEND sources ${used})
  endforeach()
  _pixelgraph_test_program(${t} ${sources} ${PG_SOURCE}/tests/${name}_test.cpp)
  target_link_libraries(${t} PRIVATE hostlayer_${w} GTest::gtest_main)
  add_test(NAME unit_${name}_${w} COMMAND ${t})
  set(labels unit)
  if(w STREQUAL PIXELGRAPH_CHECK_WIDTH)
    list(APPEND labels check)
    add_dependencies(check_deps ${t})
  endif()
  set_tests_properties(unit_${name}_${w} PROPERTIES LABELS "${labels}")
endfunction()

# After the modules: what concerns all of them, and the manifest.
function(pixelgraph_finish)
  get_property(modules GLOBAL PROPERTY PIXELGRAPH_MODULES)
  # Every module source is in the list, so that none is left out of a check.
  file(GLOB sources RELATIVE ${PG_SOURCE}/modules ${PG_SOURCE}/modules/*.cpp)
  foreach(s IN LISTS sources)
    string(REGEX REPLACE "\\.cpp$" "" m ${s})
    if(NOT m IN_LIST modules)
      message(FATAL_ERROR "modules/${s} has no pixelgraph_add_module() line in CMakeLists.txt")
    endif()
  endforeach()

  set(manifest "# Written by CMake (cmake/pixelgraph.cmake) for ${CMAKE_BINARY_DIR}: the modules, in\n")
  string(APPEND manifest "# the order of CMakeLists.txt, their forms, and the files built in this folder.\n")
  string(JOIN " " widths ${PG_WIDTHS})
  string(APPEND manifest "kind\t${PG_KIND}\nwidths\t${widths}\n")
  foreach(m IN LISTS modules)
    get_property(forms GLOBAL PROPERTY PIXELGRAPH_FORMS_${m})
    string(JOIN " " forms ${forms})
    string(APPEND manifest "module\t${m}\t${forms}\n")
  endforeach()
  foreach(form IN LISTS PIXELGRAPH_FORMS)
    list(GET PIXELGRAPH_FORM_${form} 2 platform)
    list(GET PIXELGRAPH_FORM_${form} 1 checker)
    if(form STREQUAL mex AND DEFINED PIXELGRAPH_OCTAVE_VERSION)
      string(APPEND platform " ${PIXELGRAPH_OCTAVE_VERSION}")
    endif()
    string(APPEND manifest "form\t${form}\t${checker}\t${platform}\n")
  endforeach()

  if(PG_KIND STREQUAL fuzz)
    pixelgraph_fuzz_finish("${modules}")
  else()
    foreach(w IN LISTS PG_WIDTHS)
      _pixelgraph_test_program(test_frame_${w} ${PG_SOURCE}/common/mexversion.cpp
                               ${PG_SOURCE}/tests/frame_test.cpp)
      target_link_libraries(test_frame_${w} PRIVATE hostlayer_${w} GTest::gtest_main)
      add_test(NAME unit_frame_${w} COMMAND test_frame_${w})
      set(labels unit)
      if(w STREQUAL PIXELGRAPH_CHECK_WIDTH)
        list(APPEND labels check)
        add_dependencies(check_deps test_frame_${w})
      endif()
      set_tests_properties(unit_frame_${w} PROPERTIES LABELS "${labels}")
    endforeach()
    pixelgraph_forms_finish("${modules}")
    foreach(form IN LISTS PIXELGRAPH_FORMS)
      get_property(targets GLOBAL PROPERTY PIXELGRAPH_FORM_TARGETS_${form})
      foreach(t IN LISTS targets)
        string(REGEX REPLACE "_${form}$" "" m ${t})
        string(APPEND manifest "file\t${m}\t${form}\t$<TARGET_FILE:${t}>\n")
      endforeach()
    endforeach()
    if(PG_KIND STREQUAL native)
      get_property(octave_files GLOBAL PROPERTY PIXELGRAPH_OCTAVE_MANIFEST)
      string(APPEND manifest "${octave_files}")
      pixelgraph_octave_finish("${modules}")
    endif()
  endif()
  string(APPEND manifest "suite\t${PIXELGRAPH_SUITE}\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/manifest.txt CONTENT "${manifest}")
endfunction()
