# The delivered forms a folder builds (included by cmake/pixelgraph.cmake): the host libraries
# the forms link against, the recipe of each form (pixelgraph_form_library), the loaded-module
# test, and the checkers' own tests on small modules built by the same recipe, right or wrong on
# purpose.
#
# Linux (NAME.mexa64, NAME.mexglx): a shared object exporting only mexFunction and mexVersion at
# the symbol version MEX (common/mex.map), without a soname, linked against libmx and libmex.
#
# Windows (NAME.mexw32): a DLL whose export table holds _mexFunction at ordinal 1 and nothing
# else (common/mexw32.def), importing libmx.dll, libmex.dll and system DLLs only. mexErrMsgTxt
# throws a C++ exception in libmex.dll that unwinds through the module into hostlayer::call in
# libmx.dll. The host side therefore shares one unwinder and one C++ runtime, the DLLs
# libgcc_s_dw2-1.dll and libstdc++-6.dll (with libwinpthread-1.dll). A module links libgcc and
# libstdc++ statically (it imports nothing else), and its start-up code registers its unwind
# tables with the libgcc_s_dw2-1.dll already loaded by the host, so the exception crosses it. A
# static runtime in the host DLLs as well would give each its own unwinder, and the first error
# would end the process in std::terminate.

if(PG_KIND STREQUAL native OR PG_KIND STREQUAL linux32 OR PG_KIND STREQUAL win32)
  set(PG_FORM_native mexa64)
  set(PG_FORM_linux32 mexglx)
  set(PG_FORM_win32 mexw32)
  set(PG_FORM_DIR ${CMAKE_BINARY_DIR}/${PG_FORM_${PG_KIND}})
  # libmx and libmex: our host layer, in the index width of the host each form is made for.
  add_library(mx SHARED ${PG_SOURCE}/hostlayer/src/mx.cpp)
  target_include_directories(mx PUBLIC ${PG_SOURCE}/hostlayer/include)
  target_compile_definitions(mx PUBLIC
                             ${PIXELGRAPH_WIDTH_DEFINE_${PIXELGRAPH_HOST_WIDTH_${PG_KIND}}})
  if(PG_KIND STREQUAL native)
    # NAME.mexa64 binds to MATLAB's 64-bit array API: the operations whose sizes changed in
    # MATLAB 7.3 under their _730 names (mex.h), and the host library exports only those.
    target_compile_definitions(mx PUBLIC HOSTLAYER_API_730)
  endif()
  add_library(mex SHARED ${PG_SOURCE}/hostlayer/src/mex.cpp)
  target_link_libraries(mex PUBLIC mx)
endif()

if(PG_KIND STREQUAL win32)
  set(MINGW_RUNTIME_DIR "" CACHE PATH "Folder of libgcc_s_dw2-1.dll and libstdc++-6.dll")
  if(NOT MINGW_RUNTIME_DIR)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                    OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(runtime_dir ${runtime} DIRECTORY)
    set(MINGW_RUNTIME_DIR ${runtime_dir} CACHE PATH "" FORCE)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                  OUTPUT_VARIABLE MINGW_PTHREAD_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(COPY ${MINGW_RUNTIME_DIR}/libgcc_s_dw2-1.dll ${MINGW_RUNTIME_DIR}/libstdc++-6.dll
            ${MINGW_PTHREAD_DLL} DESTINATION ${PG_FORM_DIR})
  foreach(lib mx mex)
    set_target_properties(${lib} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PG_FORM_DIR})
    target_link_options(${lib} PRIVATE -shared-libgcc)
  endforeach()
endif()

# pixelgraph_form_library(TARGET FORM form NAME name SOURCES src... [EXPORTS file|NONE]
#                         [RUNTIME static|shared] [COMPILE_OPTIONS ...] [LINK_OPTIONS ...]
#                         [OUTPUT_DIR dir])
# One module file in a form, by the recipe of that form; the checkers' tests change one thing.
function(pixelgraph_form_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORM;NAME;EXPORTS;RUNTIME;OUTPUT_DIR"
                        "SOURCES;COMPILE_OPTIONS;LINK_OPTIONS")
  if(NOT arg_OUTPUT_DIR)
    set(arg_OUTPUT_DIR ${PG_FORM_DIR})
  endif()
  set(sources ${arg_SOURCES})
  if(NOT arg_FORM STREQUAL mexw32)
    # Linux and Mac hosts ask a module for its version text; Windows hosts do not.
    list(APPEND sources ${PG_SOURCE}/common/mexversion.cpp)
  endif()
  add_library(${target} MODULE ${sources})
  target_include_directories(${target} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES})
  target_link_libraries(${target} PRIVATE mx mex)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${arg_NAME} SUFFIX .${arg_FORM}
                        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIR})
  target_compile_options(${target} PRIVATE ${arg_COMPILE_OPTIONS})
  if(arg_FORM STREQUAL mexw32)
    if(NOT arg_EXPORTS)
      set(arg_EXPORTS ${PG_SOURCE}/common/mexw32.def)
    endif()
    if(NOT arg_RUNTIME STREQUAL shared)
      target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
    else()
      target_link_options(${target} PRIVATE -shared-libgcc)
    endif()
    if(NOT arg_EXPORTS STREQUAL NONE)
      target_link_options(${target} PRIVATE ${arg_EXPORTS})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${arg_EXPORTS})
    endif()
  else()
    if(NOT arg_EXPORTS)
      set(arg_EXPORTS ${PG_SOURCE}/common/mex.map)
    endif()
    # No run path (the host finds libmx and libmex itself), and libgcc linked in (the 64-bit
    # division helpers of 32-bit code), so that a module needs no libgcc_s.
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
    if(NOT "-shared-libgcc" IN_LIST arg_LINK_OPTIONS)
      target_link_options(${target} PRIVATE -static-libgcc)
    endif()
    if(NOT arg_EXPORTS STREQUAL NONE)
      target_link_options(${target} PRIVATE -Wl,--version-script=${arg_EXPORTS})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${arg_EXPORTS})
    endif()
  endif()
  target_link_options(${target} PRIVATE ${arg_LINK_OPTIONS})
endfunction()

# A checker against a file: accepted, or refused with a message holding the text.
function(_pixelgraph_checker_test name checker file expected)
  add_test(NAME checker_${name}
           COMMAND ${PG_SOURCE}/tests/forms/expect-checker.sh ${PG_SOURCE}/tools/${checker}
                   ${file} ${expected})
  set_tests_properties(checker_${name} PROPERTIES LABELS forms)
endfunction()

function(pixelgraph_forms_finish modules)
  set(form ${PG_FORM_${PG_KIND}})
  set(loaded "")
  foreach(m IN LISTS modules)
    if(TARGET ${m}_${form})
      list(APPEND loaded ${m})
    endif()
  endforeach()

  # Loads the built modules as a host would and calls them.
  if(form STREQUAL mexw32)
    _pixelgraph_test_program(test_loaded ${PG_SOURCE}/tests/mexw32_loaded_test.cpp)
    target_link_options(test_loaded PRIVATE -shared-libgcc)
    set_target_properties(test_loaded PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PG_FORM_DIR})
    set(dir Z:${PG_FORM_DIR})
  else()
    _pixelgraph_test_program(test_loaded ${PG_SOURCE}/tests/loaded_test.cpp)
    target_link_libraries(test_loaded PRIVATE ${CMAKE_DL_LIBS})
    set(dir ${PG_FORM_DIR})
  endif()
  target_link_libraries(test_loaded PRIVATE mx mex GTest::gtest)
  foreach(m IN LISTS loaded)
    add_dependencies(test_loaded ${m}_${form})
  endforeach()
  add_test(NAME loaded_${form} COMMAND test_loaded ${dir} ${form} ${loaded})
  set_tests_properties(loaded_${form} PROPERTIES LABELS forms)
  if(NOT form STREQUAL mexw32)
    # The modules carry no run path: the host libraries are found as a host finds its own.
    set_tests_properties(loaded_${form} PROPERTIES ENVIRONMENT
                         "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:mx>")
  endif()

  # The checkers refuse each wrong build with its own reason and accept the right one.
  set(fixture ${PG_SOURCE}/tests/forms/fixture.cpp)
  set(out ${CMAKE_BINARY_DIR}/fixtures)
  if(form STREQUAL mexa64 AND NOT SANITIZE)
    set(c check-mexa64.sh)
    set(a64 FORM mexa64 SOURCES ${fixture} OUTPUT_DIR ${out})
    # The host library has the _730 names only: a fixture built without them links only when its
    # undefined names are allowed (-z undefs undoes the recipe's --no-undefined).
    set(loose -UHOSTLAYER_API_730)
    pixelgraph_form_library(fixture_a64_good NAME good ${a64})
    pixelgraph_form_library(fixture_a64_libm NAME libm ${a64} COMPILE_OPTIONS -DFIXTURE_LIBM)
    pixelgraph_form_library(fixture_a64_plain NAME plain ${a64} COMPILE_OPTIONS ${loose}
                            LINK_OPTIONS -Wl,-z,undefs)
    pixelgraph_form_library(fixture_a64_v800 NAME v800 ${a64} LINK_OPTIONS -Wl,-z,undefs
                            COMPILE_OPTIONS ${loose}
                            -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_800)
    pixelgraph_form_library(fixture_a64_v700 NAME v700 ${a64} LINK_OPTIONS -Wl,-z,undefs
                            COMPILE_OPTIONS ${loose}
                            -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_700)
    pixelgraph_form_library(fixture_a64_noscript NAME noscript ${a64} EXPORTS NONE)
    pixelgraph_form_library(fixture_a64_runpath NAME runpath ${a64}
                            LINK_OPTIONS -Wl,-rpath,/tmp/build)
    pixelgraph_form_library(fixture_a64_rpath NAME rpath ${a64}
                            LINK_OPTIONS -Wl,--disable-new-dtags,-rpath,/tmp/build)
    pixelgraph_form_library(fixture_a64_stdcxx NAME stdcxx ${a64}
                            LINK_OPTIONS -Wl,--no-as-needed -lstdc++)
    pixelgraph_form_library(fixture_a64_gcc_s NAME gcc_s ${a64}
                            LINK_OPTIONS -Wl,--no-as-needed -lgcc_s)
    pixelgraph_form_library(fixture_a64_layer NAME layer ${a64}
                            COMPILE_OPTIONS -DFIXTURE_EXTRA_IMPORT)
    pixelgraph_form_library(fixture_a64_apiversion NAME apiversion ${a64}
                            COMPILE_OPTIONS -DFIXTURE_API_VERSION)
    _pixelgraph_checker_test(mexa64_as_delivered ${c} $<TARGET_FILE:fixture_a64_good> accepted)
    _pixelgraph_checker_test(mexa64_calling_libm ${c} $<TARGET_FILE:fixture_a64_libm> accepted)
    _pixelgraph_checker_test(mexa64_with_the_names_from_before_7_3 ${c}
                             $<TARGET_FILE:fixture_a64_plain>
                             "imports mxCreateDoubleMatrix, MATLAB's entry point from before 7.3")
    _pixelgraph_checker_test(mexa64_with_interleaved_complex_names ${c}
                             $<TARGET_FILE:fixture_a64_v800>
                             "imports mxCreateDoubleMatrix_800, a name of another array API level")
    _pixelgraph_checker_test(mexa64_with_700_names ${c} $<TARGET_FILE:fixture_a64_v700>
                             "imports mxCreateDoubleMatrix_700, a name of another array API level")
    _pixelgraph_checker_test(mexa64_without_version_script ${c}
                             $<TARGET_FILE:fixture_a64_noscript> "exported symbols differ")
    _pixelgraph_checker_test(mexa64_with_a_runpath ${c} $<TARGET_FILE:fixture_a64_runpath>
                             "has a run path (RUNPATH /tmp/build)")
    _pixelgraph_checker_test(mexa64_with_an_rpath ${c} $<TARGET_FILE:fixture_a64_rpath>
                             "has a run path (RPATH /tmp/build)")
    _pixelgraph_checker_test(mexa64_needing_libstdcxx ${c} $<TARGET_FILE:fixture_a64_stdcxx>
                             "needs libstdc++.so.6")
    _pixelgraph_checker_test(mexa64_needing_libgcc_s ${c} $<TARGET_FILE:fixture_a64_gcc_s>
                             "needs libgcc_s.so.1")
    _pixelgraph_checker_test(mexa64_importing_a_host_layer_test_function ${c}
                             $<TARGET_FILE:fixture_a64_layer>
                             "which is not an operation of libmx or libmex")
    # MATLAB's mex records a module's API level in mexfilerequiredapiversion: the version script
    # keeps it global (the checker, for the forms built here, refuses it).
    _pixelgraph_checker_test(mexa64_with_the_api_level_record ${c}
                             $<TARGET_FILE:fixture_a64_apiversion> "exported symbols differ")
    add_test(NAME checker_version_script_keeps_the_api_level_record
             COMMAND sh -c "readelf --dyn-syms -W \"$0\" | awk '$5 == \"GLOBAL\" && $7 != \"UND\" { print $8 }' | grep -qx 'mexfilerequiredapiversion@@MEX'"
                     $<TARGET_FILE:fixture_a64_apiversion>)
    set_tests_properties(checker_version_script_keeps_the_api_level_record PROPERTIES
                         LABELS forms)
  elseif(form STREQUAL mexglx)
    set(c check-mexglx.sh)
    pixelgraph_form_library(fixture_glx_good FORM mexglx NAME good SOURCES ${fixture} OUTPUT_DIR ${out})
    pixelgraph_form_library(fixture_glx_x87 FORM mexglx NAME x87 SOURCES ${fixture} OUTPUT_DIR ${out}
                            COMPILE_OPTIONS -mfpmath=387)
    pixelgraph_form_library(fixture_glx_noscript FORM mexglx NAME noscript SOURCES ${fixture}
                            OUTPUT_DIR ${out} EXPORTS NONE)
    pixelgraph_form_library(fixture_glx_soname FORM mexglx NAME soname SOURCES ${fixture}
                            OUTPUT_DIR ${out} LINK_OPTIONS -Wl,-soname,good.mexglx)
    # The same source compiled for x86-64 (its object file is enough: an ELF64 file).
    add_library(fixture_glx_wide OBJECT ${fixture})
    target_include_directories(fixture_glx_wide PRIVATE ${PG_SOURCE}/hostlayer/include)
    target_compile_options(fixture_glx_wide PRIVATE -m64)
    _pixelgraph_checker_test(mexglx_as_delivered ${c} $<TARGET_FILE:fixture_glx_good> accepted)
    _pixelgraph_checker_test(mexglx_x87 ${c} $<TARGET_FILE:fixture_glx_x87> "x87 arithmetic")
    _pixelgraph_checker_test(mexglx_without_version_script ${c}
                             $<TARGET_FILE:fixture_glx_noscript> "exported symbols differ")
    _pixelgraph_checker_test(mexglx_soname ${c} $<TARGET_FILE:fixture_glx_soname> "has a soname")
    _pixelgraph_checker_test(mexglx_for_x86_64 ${c} $<TARGET_OBJECTS:fixture_glx_wide> "not ELF32")
    # 64-bit integer division is a libgcc helper in 32-bit code: linked in, not imported.
    pixelgraph_form_library(fixture_glx_division FORM mexglx NAME division SOURCES ${fixture}
                            OUTPUT_DIR ${out} COMPILE_OPTIONS -DFIXTURE_WIDE_DIVISION)
    pixelgraph_form_library(fixture_glx_sharedgcc FORM mexglx NAME sharedgcc SOURCES ${fixture}
                            OUTPUT_DIR ${out} COMPILE_OPTIONS -DFIXTURE_WIDE_DIVISION
                            LINK_OPTIONS -shared-libgcc)
    pixelgraph_form_library(fixture_glx_runpath FORM mexglx NAME runpath SOURCES ${fixture}
                            OUTPUT_DIR ${out} LINK_OPTIONS -Wl,-rpath,/tmp/build)
    pixelgraph_form_library(fixture_glx_v730 FORM mexglx NAME v730 SOURCES ${fixture}
                            OUTPUT_DIR ${out} LINK_OPTIONS -Wl,-z,undefs
                            COMPILE_OPTIONS -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_730)
    _pixelgraph_checker_test(mexglx_dividing_64_bit_integers ${c}
                             $<TARGET_FILE:fixture_glx_division> accepted)
    _pixelgraph_checker_test(mexglx_needing_libgcc_s ${c} $<TARGET_FILE:fixture_glx_sharedgcc>
                             "needs libgcc_s.so.1")
    _pixelgraph_checker_test(mexglx_with_a_runpath ${c} $<TARGET_FILE:fixture_glx_runpath>
                             "has a run path (RUNPATH /tmp/build)")
    _pixelgraph_checker_test(mexglx_with_730_names ${c} $<TARGET_FILE:fixture_glx_v730>
                             "imports mxCreateDoubleMatrix_730, an entry point with 64-bit sizes")
    _pixelgraph_checker_test(mexglx_offered_as_mexa64 check-mexa64.sh
                             $<TARGET_FILE:fixture_glx_good> "not ELF64")
  elseif(form STREQUAL mexw32)
    set(c check-mexw32.sh)
    set(defs ${CMAKE_BINARY_DIR}/fixtures-def)
    file(WRITE ${defs}/plain.def "EXPORTS\n  mexFunction @1\n")
    file(WRITE ${defs}/second.def "EXPORTS\n  _mexFunction = mexFunction @2\n")
    file(WRITE ${defs}/named.def "LIBRARY other.mexw32\nEXPORTS\n  _mexFunction = mexFunction @1\n")
    set(w32 FORM mexw32 SOURCES ${fixture} OUTPUT_DIR ${out})
    pixelgraph_form_library(fixture_w32_good NAME good ${w32})
    pixelgraph_form_library(fixture_w32_autoexport NAME autoexport ${w32} EXPORTS NONE)
    pixelgraph_form_library(fixture_w32_plain NAME plain ${w32} EXPORTS ${defs}/plain.def)
    pixelgraph_form_library(fixture_w32_second NAME second ${w32} EXPORTS ${defs}/second.def)
    pixelgraph_form_library(fixture_w32_named NAME named ${w32} EXPORTS ${defs}/named.def)
    pixelgraph_form_library(fixture_w32_sharedgcc NAME sharedgcc ${w32} RUNTIME shared)
    pixelgraph_form_library(fixture_w32_x87 NAME x87 ${w32} COMPILE_OPTIONS -mfpmath=387)
    pixelgraph_form_library(fixture_w32_layer NAME layer ${w32}
                            COMPILE_OPTIONS -DFIXTURE_EXTRA_IMPORT)
    _pixelgraph_checker_test(mexw32_as_delivered ${c} $<TARGET_FILE:fixture_w32_good> accepted)
    _pixelgraph_checker_test(mexw32_exporting_everything ${c}
                             $<TARGET_FILE:fixture_w32_autoexport> "export table differs")
    _pixelgraph_checker_test(mexw32_exporting_the_undecorated_name ${c}
                             $<TARGET_FILE:fixture_w32_plain> "export table differs")
    _pixelgraph_checker_test(mexw32_exporting_at_ordinal_2 ${c} $<TARGET_FILE:fixture_w32_second>
                             "export table differs")
    _pixelgraph_checker_test(mexw32_export_table_of_another_name ${c}
                             $<TARGET_FILE:fixture_w32_named> "export table not named named.mexw32")
    _pixelgraph_checker_test(mexw32_importing_the_shared_libgcc ${c}
                             $<TARGET_FILE:fixture_w32_sharedgcc> "imports libgcc_s_dw2-1.dll")
    _pixelgraph_checker_test(mexw32_importing_a_host_layer_test_function ${c}
                             $<TARGET_FILE:fixture_w32_layer>
                             "imports from libmx.dll more than mx operations")
    _pixelgraph_checker_test(mexw32_x87 ${c} $<TARGET_FILE:fixture_w32_x87> "x87 arithmetic")
    # Any ELF file will do; cmake itself is one.
    _pixelgraph_checker_test(mexw32_elf_program ${c} ${CMAKE_COMMAND} "not an i386 PE image")
  endif()

  if(form STREQUAL mexw32)
    # Under wine, every test program shares one prefix, made once before the tests.
    find_program(WINEBOOT wineboot)
    find_program(WINESERVER wineserver)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(CMAKE_CROSSCOMPILING_EMULATOR AND WINEBOOT AND WINESERVER)
      add_test(NAME wineprefix
               COMMAND sh -c "\"$0\" -i >/dev/null 2>&1 && \"$1\" -w" ${WINEBOOT} ${WINESERVER})
      set_tests_properties(wineprefix PROPERTIES FIXTURES_SETUP wine LABELS forms
                           ENVIRONMENT "${PIXELGRAPH_WINE_ENV}")
      foreach(t IN LISTS tests)
        if(NOT t MATCHES "^(exports|checker)_")
          set_tests_properties(${t} PROPERTIES FIXTURES_REQUIRED wine
                               ENVIRONMENT "${PIXELGRAPH_WINE_ENV}")
        endif()
      endforeach()
      set(run "under wine")
    else()
      # Without wine only the tables are checked: the test programs could not run.
      foreach(t IN LISTS tests)
        if(NOT t MATCHES "^(exports|checker)_")
          set_tests_properties(${t} PROPERTIES DISABLED ON)
        endif()
      endforeach()
      set(run "NOT RUN (wine is not installed)")
    endif()
    set(PIXELGRAPH_SUITE
        "the gateway and kernel tests (host layer index width ${PG_WIDTHS}) and the loaded-module test (LoadLibrary, _mexFunction, errors across libmex.dll and libmx.dll) ${run}, the table checks and the checkers' own tests"
        PARENT_SCOPE)
  elseif(form STREQUAL mexglx)
    string(JOIN " and " widths ${PG_WIDTHS})
    set(PIXELGRAPH_SUITE
        "the gateway and kernel tests as 32-bit programs (host layer index widths ${widths}), the export checks, the loaded-module test and the checkers' own tests"
        PARENT_SCOPE)
  endif()
endfunction()
