# The Octave form NAME.mex, built with mkoctfile from the same flags as everything else, and what
# runs inside Octave (included by cmake/pixelgraph.cmake in a native folder): the Octave suite,
# the help check, the malformed-input run, the package and the build script. With SANITIZE the
# modules are built under the sanitizers and Octave runs with their runtimes preloaded.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)
execute_process(COMMAND ${OCTAVE_CLI} --version OUTPUT_VARIABLE version_text)
string(REGEX MATCH "version ([0-9.]+)" _ "${version_text}")
set(PIXELGRAPH_OCTAVE_VERSION ${CMAKE_MATCH_1})
set(PIXELGRAPH_OCTAVE ${OCTAVE_CLI} --norc --no-history)
set(PG_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
# What mkoctfile compiles and links with.
set(flags -std=c++17 -O2 -g ${PIXELGRAPH_FP_FLAGS} ${PIXELGRAPH_WARNINGS})
set(link_flags "")
set(octave_env "")
if(SANITIZE)
  list(APPEND flags ${PIXELGRAPH_SANITIZE_FLAGS})
  set(link_flags ${PIXELGRAPH_SANITIZE_LINK_FLAGS})
  # Octave's own allocations are not ours to report at exit.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(octave_env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
                 "LD_PRELOAD=${asan} ${ubsan}")
endif()
string(JOIN " " PG_OCT_CXXFLAGS ${flags})
string(JOIN " " PG_OCT_LDFLAGS ${link_flags})
set(PG_OCTAVE_ENV ${octave_env})

set(PG_MEXVERSION_O ${PG_OCTAVE_DIR}/obj/mexversion.o)
add_custom_command(
  OUTPUT ${PG_MEXVERSION_O}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PG_OCTAVE_DIR}/obj
  COMMAND ${CMAKE_COMMAND} -E env CXXFLAGS=${PG_OCT_CXXFLAGS} ${MKOCTFILE} -c
          ${PG_SOURCE}/common/mexversion.cpp -o ${PG_MEXVERSION_O}
  DEPENDS ${PG_SOURCE}/common/mexversion.cpp ${PG_SOURCE}/common/mexversion.h
  COMMENT "mkoctfile common/mexversion.cpp" VERBATIM)

# _pixelgraph_kernel_objects(NAME DIR CXXFLAGS COMMANDS OBJECTS): the commands that compile the
# kernel files of module NAME (kernels/NAME.cpp, kernels/NAME_*.cpp) into objects in DIR, and
# those objects. mkoctfile names an object after its source's file name and leaves it in the
# current folder, so the kernel, which has the gateway's file name, is compiled on its own.
function(_pixelgraph_kernel_objects name dir cxxflags commands_var objects_var)
  pixelgraph_kernel_sources(${name} kernel)
  set(commands "")
  set(objects "")
  foreach(src IN LISTS kernel)
    get_filename_component(stem ${src} NAME_WE)
    set(obj ${dir}/kernel_${stem}.o)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env CXXFLAGS=${cxxflags} ${MKOCTFILE} -c
         -I${PG_SOURCE}/kernels -o ${obj} ${src})
    list(APPEND objects ${obj})
  endforeach()
  set(${commands_var} ${commands} PARENT_SCOPE)
  set(${objects_var} ${objects} PARENT_SCOPE)
endfunction()

# NAME.mex and its help file beside it (Octave finds a compiled module's help only in a .m file
# of the same name in the module's own folder). Each module compiles in a folder of its own, as
# mkoctfile leaves its object files in the current folder.
function(pixelgraph_octave_module name)
  set(out ${PG_OCTAVE_DIR}/${name}.mex)
  set(obj ${PG_OCTAVE_DIR}/obj/${name})
  _pixelgraph_kernel_objects(${name} ${obj} ${PG_OCT_CXXFLAGS} compile_kernel kernel_objects)
  pixelgraph_kernel_sources(${name} kernel)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj}
    ${compile_kernel}
    COMMAND ${CMAKE_COMMAND} -E chdir ${obj} ${CMAKE_COMMAND} -E env
            CXXFLAGS=${PG_OCT_CXXFLAGS} LDFLAGS=${PG_OCT_LDFLAGS} ${MKOCTFILE} --mex
            -I${PG_SOURCE}/common -I${PG_SOURCE}/kernels
            -Wl,--version-script=${PG_SOURCE}/common/mex.map -o ${out}
            ${PG_SOURCE}/modules/${name}.cpp ${kernel_objects} ${PG_MEXVERSION_O}
    DEPENDS ${PG_SOURCE}/modules/${name}.cpp ${kernel} ${PIXELGRAPH_COMMON_DEPS}
            ${PG_MEXVERSION_O}
    COMMENT "mkoctfile --mex modules/${name}.cpp kernels/${name}.cpp" VERBATIM)
  # To the file's own name: a copy into a folder not made yet would become a file of its name.
  add_custom_command(OUTPUT ${PG_OCTAVE_DIR}/${name}.m
                     COMMAND ${CMAKE_COMMAND} -E copy ${PG_SOURCE}/toolbox/${name}.m
                             ${PG_OCTAVE_DIR}/${name}.m
                     DEPENDS ${PG_SOURCE}/toolbox/${name}.m VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PIXELGRAPH_OCTAVE_FILES ${out} ${PG_OCTAVE_DIR}/${name}.m)
  add_test(NAME exports_${name}_mex COMMAND ${PG_SOURCE}/tools/check-exports.sh ${out})
  set_tests_properties(exports_${name}_mex PROPERTIES LABELS "octave;check")
  set_property(GLOBAL APPEND_STRING PROPERTY PIXELGRAPH_OCTAVE_MANIFEST "file\t${name}\tmex\t${out}\n")
endfunction()

# The native form NAME.oct (octave/, docs/forms.md): the module's gateway compiled against our
# mex.h, ahead of Octave's, and linked with its kernel and the mx operations over Octave's values, whose
# created arrays become Octave values without a copy. Everything but the installer is hidden, so
# no module's mx operations or mexFunction resolve to another module's or to Octave's.
set(PG_NATIVE_DIR ${CMAKE_BINARY_DIR}/octave-native)
set(PG_NATIVE_INCLUDES -iquote ${PG_SOURCE}/hostlayer/include -I${PG_SOURCE}/common
                       -I${PG_SOURCE}/kernels -I${PG_SOURCE}/octave)
# Octave's own headers, which the native form includes, do not compile under -Wshadow and
# -Wpedantic; the module sources are held to them by every other build.
set(native_flags ${flags})
list(REMOVE_ITEM native_flags -Wshadow -Wpedantic)
string(JOIN " " PG_NATIVE_CXXFLAGS ${native_flags} -fvisibility=hidden)
file(GLOB PG_NATIVE_DEPS CONFIGURE_DEPENDS ${PG_SOURCE}/octave/*.h ${PG_SOURCE}/hostlayer/include/mex.h)
set(PG_NATIVE_HOST "")
foreach(part host mx pages)
  set(obj ${PG_NATIVE_DIR}/obj/${part}.o)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PG_NATIVE_DIR}/obj
    COMMAND ${CMAKE_COMMAND} -E env CXXFLAGS=${PG_NATIVE_CXXFLAGS} LDFLAGS=${PG_OCT_LDFLAGS}
            ${MKOCTFILE} -c ${PG_NATIVE_INCLUDES} -o ${obj} ${PG_SOURCE}/octave/${part}.cpp
    DEPENDS ${PG_SOURCE}/octave/${part}.cpp ${PG_NATIVE_DEPS}
    COMMENT "mkoctfile octave/${part}.cpp" VERBATIM)
  list(APPEND PG_NATIVE_HOST ${obj})
endforeach()

function(pixelgraph_octave_native_module name)
  set(out ${PG_NATIVE_DIR}/${name}.oct)
  set(obj ${PG_NATIVE_DIR}/obj/${name})
  _pixelgraph_kernel_objects(${name} ${obj} ${PG_NATIVE_CXXFLAGS} compile_kernel kernel_objects)
  pixelgraph_kernel_sources(${name} kernel)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj}
    ${compile_kernel}
    COMMAND ${CMAKE_COMMAND} -E chdir ${obj} ${CMAKE_COMMAND} -E env
            CXXFLAGS=${PG_NATIVE_CXXFLAGS} LDFLAGS=${PG_OCT_LDFLAGS} ${MKOCTFILE}
            ${PG_NATIVE_INCLUDES} -DNATIVE_MODULE=${name} -o ${out}
            ${PG_SOURCE}/octave/entry.cpp ${PG_SOURCE}/modules/${name}.cpp ${kernel_objects}
            ${PG_NATIVE_HOST}
    DEPENDS ${PG_SOURCE}/modules/${name}.cpp ${kernel} ${PG_SOURCE}/octave/entry.cpp
            ${PG_NATIVE_HOST} ${PIXELGRAPH_COMMON_DEPS} ${PG_NATIVE_DEPS}
    COMMENT "mkoctfile modules/${name}.cpp kernels/${name}.cpp (native)" VERBATIM)
  add_custom_command(OUTPUT ${PG_NATIVE_DIR}/${name}.m
                     COMMAND ${CMAKE_COMMAND} -E copy ${PG_SOURCE}/toolbox/${name}.m
                             ${PG_NATIVE_DIR}/${name}.m
                     DEPENDS ${PG_SOURCE}/toolbox/${name}.m VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PIXELGRAPH_OCTAVE_FILES ${out} ${PG_NATIVE_DIR}/${name}.m)
  add_test(NAME exports_${name}_oct COMMAND ${PG_SOURCE}/tools/check-oct-exports.sh ${out})
  set_tests_properties(exports_${name}_oct PROPERTIES LABELS "octave;check")
  set_property(GLOBAL APPEND_STRING PROPERTY PIXELGRAPH_OCTAVE_MANIFEST "file\t${name}\toct\t${out}\n")
endfunction()

# An Octave script as a test, run in the environment of this folder's modules.
function(_pixelgraph_octave_test name labels)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env ${PG_OCTAVE_ENV} ${PIXELGRAPH_OCTAVE} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "octave;${labels}")
endfunction()

function(pixelgraph_octave_finish modules)
  get_property(files GLOBAL PROPERTY PIXELGRAPH_OCTAVE_FILES)
  # Beside the modules: the functions written over them and what they share (toolbox/private),
  # the self-test a user runs after building or installing, and Contents.m without the build
  # script, which is not there.
  file(GLOB toolbox_sources CONFIGURE_DEPENDS ${PG_SOURCE}/toolbox/*.m
       ${PG_SOURCE}/toolbox/private/*.m)
  set(toolbox_files "")
  foreach(src IN LISTS toolbox_sources)
    file(RELATIVE_PATH rel ${PG_SOURCE}/toolbox ${src})
    get_filename_component(stem ${src} NAME_WE)
    if(stem IN_LIST modules OR stem STREQUAL "Contents" OR stem STREQUAL "build_modules")
      continue()
    endif()
    foreach(dir ${PG_OCTAVE_DIR} ${PG_NATIVE_DIR})
      add_custom_command(OUTPUT ${dir}/${rel}
                         COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dir}/${rel}
                         DEPENDS ${src} VERBATIM)
      list(APPEND toolbox_files ${dir}/${rel})
    endforeach()
  endforeach()
  foreach(dir ${PG_OCTAVE_DIR} ${PG_NATIVE_DIR})
    add_custom_command(OUTPUT ${dir}/Contents.m
                       COMMAND ${PG_SOURCE}/tools/installed-contents.sh
                               ${PG_SOURCE}/toolbox/Contents.m ${dir}/Contents.m
                       DEPENDS ${PG_SOURCE}/toolbox/Contents.m
                               ${PG_SOURCE}/tools/installed-contents.sh
                       VERBATIM)
    list(APPEND toolbox_files ${dir}/Contents.m)
  endforeach()
  add_custom_target(octave ALL DEPENDS ${files} ${toolbox_files})
  add_dependencies(check_deps octave)
  # Every copy rule writes a file of its own name (a copy into a folder not made yet would not).
  add_test(NAME copy_rules COMMAND ${PG_SOURCE}/tests/build/copy-rules.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(copy_rules PROPERTIES LABELS "octave;check")
  set(manifest ${CMAKE_BINARY_DIR}/manifest.txt)
  set(malformed_calls 300)
  if(SANITIZE)
    # Octave runs some five times slower under the preloaded sanitizers.
    foreach(form mex native)
      set(dir ${PG_OCTAVE_DIR})
      if(form STREQUAL native)
        set(dir ${PG_NATIVE_DIR})
      endif()
      _pixelgraph_octave_test(octave_suite_${form}_sanitized asan
                              ${PG_SOURCE}/tests/octave/run_tests.m ${manifest} ${dir})
      _pixelgraph_octave_test(malformed_${form}_sanitized asan
                              ${PG_SOURCE}/tests/octave-malformed/run_malformed.m ${manifest}
                              ${dir} ${malformed_calls})
    endforeach()
    return()
  endif()
  _pixelgraph_octave_test(octave_suite check ${PG_SOURCE}/tests/octave/run_tests.m ${manifest}
                          ${PG_OCTAVE_DIR})
  _pixelgraph_octave_test(octave_suite_native check ${PG_SOURCE}/tests/octave/run_tests.m
                          ${manifest} ${PG_NATIVE_DIR})
  _pixelgraph_octave_test(help check ${PG_SOURCE}/tests/package/check_help.m ${manifest}
                          ${PG_OCTAVE_DIR})
  _pixelgraph_octave_test(help_native check ${PG_SOURCE}/tests/package/check_help.m ${manifest}
                          ${PG_NATIVE_DIR})
  # Both forms end the same calls alike: the same error text, or outputs of the same class, size
  # and storage holding the same bits.
  _pixelgraph_octave_test(malformed full ${PG_SOURCE}/tests/octave-malformed/run_malformed.m
                          ${manifest} ${PG_OCTAVE_DIR} ${malformed_calls}
                          ${PG_OCTAVE_DIR}/malformed-outcomes.txt)
  _pixelgraph_octave_test(malformed_native full ${PG_SOURCE}/tests/octave-malformed/run_malformed.m
                          ${manifest} ${PG_NATIVE_DIR} ${malformed_calls}
                          ${PG_NATIVE_DIR}/malformed-outcomes.txt)
  set_tests_properties(malformed PROPERTIES FIXTURES_SETUP outcomes_mex)
  set_tests_properties(malformed_native PROPERTIES FIXTURES_SETUP outcomes_native)
  add_test(NAME malformed_forms_agree
           COMMAND ${CMAKE_COMMAND} -E compare_files ${PG_OCTAVE_DIR}/malformed-outcomes.txt
                   ${PG_NATIVE_DIR}/malformed-outcomes.txt)
  set_tests_properties(malformed_forms_agree PROPERTIES LABELS "octave;full"
                       FIXTURES_REQUIRED "outcomes_mex;outcomes_native")
  _pixelgraph_octave_test(build_script full ${PG_SOURCE}/tests/package/test_build_modules.m)
  # The self-test passes on this folder's modules and reports a wrong or a missing one.
  _pixelgraph_octave_test(selftest check ${PG_SOURCE}/tests/package/test_selftest.m
                          ${PG_OCTAVE_DIR})

  # The Octave package (docs/install.md): the tarball for `pkg install`, and its test.
  file(STRINGS ${PG_SOURCE}/package/DESCRIPTION name_line REGEX "^Name:")
  file(STRINGS ${PG_SOURCE}/package/DESCRIPTION version_line REGEX "^Version:")
  string(REGEX REPLACE "^Name: *" "" pkg_name "${name_line}")
  string(REGEX REPLACE "^Version: *" "" pkg_version "${version_line}")
  set(tarball ${CMAKE_BINARY_DIR}/package/${pkg_name}-${pkg_version}.tar.gz)
  set(sources "")
  foreach(m IN LISTS modules)
    pixelgraph_kernel_sources(${m} kernel)
    list(APPEND sources ${PG_SOURCE}/modules/${m}.cpp ${kernel} ${PG_SOURCE}/toolbox/${m}.m)
  endforeach()
  add_custom_command(
    OUTPUT ${tarball}
    COMMAND ${PG_SOURCE}/tools/make-octave-pkg.sh ${manifest} ${tarball}
    DEPENDS ${PG_SOURCE}/tools/make-octave-pkg.sh ${sources} ${PIXELGRAPH_COMMON_DEPS}
            ${PG_SOURCE}/package/DESCRIPTION ${PG_SOURCE}/package/COPYING ${PG_SOURCE}/NEWS
            ${PG_SOURCE}/package/src/Makefile ${PG_SOURCE}/kernels/uses.txt ${toolbox_sources}
            ${PG_NATIVE_DEPS}
            ${PG_SOURCE}/octave/host.cpp ${PG_SOURCE}/octave/mx.cpp ${PG_SOURCE}/octave/pages.cpp
            ${PG_SOURCE}/octave/entry.cpp
            ${CMAKE_BINARY_DIR}/manifest.txt
    COMMENT "Octave package ${tarball}" VERBATIM)
  add_custom_target(octave_pkg ALL DEPENDS ${tarball})
  _pixelgraph_octave_test(package full ${PG_SOURCE}/tests/package/test_package.m ${tarball})

  # The do-nothing module of the host benchmarks, built like the modules (make bench).
  add_custom_command(
    OUTPUT ${PG_OCTAVE_DIR}/hostfloor.mex
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PG_OCTAVE_DIR}/obj/hostfloor
    COMMAND ${CMAKE_COMMAND} -E chdir ${PG_OCTAVE_DIR}/obj/hostfloor ${CMAKE_COMMAND} -E env
            CXXFLAGS=${PG_OCT_CXXFLAGS} ${MKOCTFILE} --mex -o ${PG_OCTAVE_DIR}/hostfloor.mex
            ${PG_SOURCE}/bench/hostfloor.cpp
    DEPENDS ${PG_SOURCE}/bench/hostfloor.cpp VERBATIM)
  add_custom_target(hostfloor DEPENDS ${PG_OCTAVE_DIR}/hostfloor.mex)

  # make bench-native: the kernels of four modules in one native file (their gateways left
  # out), to time them writing into fresh storage beside the native and the MEX form, which is
  # copied under other names so that both forms can be called in one process.
  set(bench ${CMAKE_BINARY_DIR}/bench-native)
  file(MAKE_DIRECTORY ${bench}/obj)
  set(objects "")
  set(compile "")
  set(kernel_sources "")
  foreach(m boxreach pathpeak packcols sidescale)
    _pixelgraph_kernel_objects(${m} ${bench}/obj ${PG_NATIVE_CXXFLAGS} commands kernel_objects)
    pixelgraph_kernel_sources(${m} kernel)
    list(APPEND compile ${commands})
    list(APPEND objects ${kernel_objects})
    list(APPEND kernel_sources ${kernel})
  endforeach()
  set(copies "")
  foreach(m IN LISTS modules)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${PG_OCTAVE_DIR}/${m}.mex
         ${bench}/${m}_mex.mex)
  endforeach()
  add_custom_command(
    OUTPUT ${bench}/kernellimit.oct
    ${compile}
    COMMAND ${CMAKE_COMMAND} -E env CXXFLAGS=${PG_NATIVE_CXXFLAGS} ${MKOCTFILE}
            ${PG_NATIVE_INCLUDES} -DNATIVE_MODULE=kernellimit -o ${bench}/kernellimit.oct
            ${PG_SOURCE}/octave/entry.cpp ${PG_SOURCE}/bench/octave/kernellimit.cpp ${objects}
            ${PG_NATIVE_HOST}
    ${copies}
    DEPENDS ${PG_SOURCE}/bench/octave/kernellimit.cpp ${PG_SOURCE}/octave/entry.cpp
            ${PG_NATIVE_HOST} ${files} ${kernel_sources}
    WORKING_DIRECTORY ${bench}/obj
    COMMENT "bench-native: kernellimit.oct and the MEX form beside it" VERBATIM)
  add_custom_target(bench_native DEPENDS ${bench}/kernellimit.oct)

  # Large inputs through the host layer, whose storage comes from calloc (make stress).
  if(boxreach IN_LIST modules)
    pixelgraph_kernel_sources(boxreach kernel)
    add_executable(stress_resident EXCLUDE_FROM_ALL ${PG_SOURCE}/tests/stress/stress_resident.cpp
                                                    ${PG_SOURCE}/modules/boxreach.cpp ${kernel})
    target_include_directories(stress_resident PRIVATE ${PIXELGRAPH_MODULE_INCLUDES})
    target_link_libraries(stress_resident PRIVATE hostlayer_int64)
  endif()
endfunction()

if(SANITIZE)
  set(PIXELGRAPH_SUITE
      "under AddressSanitizer and UndefinedBehaviorSanitizer: the gateway and kernel tests (host layer index width ${PG_WIDTHS}), the export checks and the loaded-module test, and the Octave suite and malformed-input run with the sanitized modules")
else()
  string(JOIN ", " widths ${PG_WIDTHS})
  set(PIXELGRAPH_SUITE
      "the gateway and kernel tests in the host layer index widths ${widths}, the export checks, the loaded-module test, and inside Octave ${PIXELGRAPH_OCTAVE_VERSION}: the Octave suite, the help check, the malformed-input run, the package and the build script")
endif()
