# The libFuzzer target of every module (included by cmake/pixelgraph.cmake when PIXELGRAPH_FUZZ
# is on; the compiler must be clang): the module and the host layer under AddressSanitizer and
# UndefinedBehaviorSanitizer, the module's branches instrumented for coverage, the harness not.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
set(PG_FUZZ_GEN ${CMAKE_BINARY_DIR}/gen)
set(FUZZ_CI_SECONDS 20 CACHE STRING "Seconds each target runs in the short pass of make test")

add_library(hostlayer_${FUZZ_WIDTH} STATIC ${PG_SOURCE}/hostlayer/src/mx.cpp
                                          ${PG_SOURCE}/hostlayer/src/mex.cpp)
target_include_directories(hostlayer_${FUZZ_WIDTH} PUBLIC ${PG_SOURCE}/hostlayer/include)
target_compile_definitions(hostlayer_${FUZZ_WIDTH} PUBLIC ${PIXELGRAPH_WIDTH_DEFINE_${FUZZ_WIDTH}})
target_compile_options(hostlayer_${FUZZ_WIDTH} PRIVATE -O1 -g ${PIXELGRAPH_FP_FLAGS}
                                                       ${PIXELGRAPH_SANITIZE_FLAGS})

function(pixelgraph_fuzz_target name)
  # The texts the module can end a call with, from its source.
  set(texts ${PG_FUZZ_GEN}/${name}_texts.inc)
  add_custom_command(
    OUTPUT ${texts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PG_FUZZ_GEN}
    COMMAND sh -c "\"$0\" --c \"$1\" > \"$2\"" ${PG_SOURCE}/tools/error-texts.sh
            ${PG_SOURCE}/modules/${name}.cpp ${texts}
    DEPENDS ${PG_SOURCE}/modules/${name}.cpp ${PG_SOURCE}/tools/error-texts.sh VERBATIM)
  # Module sources are held to the project's warnings by the main build (gcc); clang's own
  # extra warnings there do not stop fuzzing.
  add_library(fuzz_module_${name} OBJECT ${PG_SOURCE}/modules/${name}.cpp)
  target_include_directories(fuzz_module_${name} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES})
  target_link_libraries(fuzz_module_${name} PRIVATE hostlayer_${FUZZ_WIDTH})
  target_compile_options(fuzz_module_${name} PRIVATE -O1 -g ${PIXELGRAPH_FP_FLAGS}
                         ${PIXELGRAPH_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link)
  add_executable(fuzz_${name} ${PG_SOURCE}/fuzz/fuzz_${name}.cpp ${texts}
                              $<TARGET_OBJECTS:fuzz_module_${name}>)
  target_include_directories(fuzz_${name} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES} ${PG_SOURCE}/fuzz
                                                  ${PG_SOURCE}/tests/support ${PG_FUZZ_GEN})
  target_link_libraries(fuzz_${name} PRIVATE hostlayer_${FUZZ_WIDTH})
  target_compile_options(fuzz_${name} PRIVATE -O2 -g ${PIXELGRAPH_FP_FLAGS} ${PIXELGRAPH_WARNINGS}
                                              ${PIXELGRAPH_SANITIZE_FLAGS})
  target_link_options(fuzz_${name} PRIVATE ${PIXELGRAPH_SANITIZE_LINK_FLAGS} -fsanitize=fuzzer)
  # The short pass of make test, one fuzzer at a time.
  add_test(NAME fuzz_${name}
           COMMAND ${PG_SOURCE}/fuzz/run.sh ${CMAKE_BINARY_DIR} ${FUZZ_CI_SECONDS} ${name})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz RESOURCE_LOCK fuzzer)
endfunction()

function(pixelgraph_fuzz_finish modules)
  set(targets "")
  foreach(m IN LISTS modules)
    list(APPEND targets fuzz_${m})
  endforeach()
  set(PIXELGRAPH_SUITE
      "a short pass of every libFuzzer target (host layer index width ${FUZZ_WIDTH}, AddressSanitizer and UndefinedBehaviorSanitizer), the regression inputs first"
      PARENT_SCOPE)
endfunction()
