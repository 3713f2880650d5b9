# The libFuzzer target of every module (included by cmake/pixelgraph.cmake when PIXELGRAPH_FUZZ
# is on; the compiler must be clang): the module and the host layer under AddressSanitizer and
# UndefinedBehaviorSanitizer, the module's branches instrumented for coverage, the harness not.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
set(FUZZ_CI_SECONDS 20 CACHE STRING "Seconds each target runs in the short pass of make test")

add_library(hostlayer_${FUZZ_WIDTH} STATIC ${PG_SOURCE}/hostlayer/src/mx.cpp
                                          ${PG_SOURCE}/hostlayer/src/mex.cpp)
target_include_directories(hostlayer_${FUZZ_WIDTH} PUBLIC ${PG_SOURCE}/hostlayer/include)
target_compile_definitions(hostlayer_${FUZZ_WIDTH} PUBLIC ${PIXELGRAPH_WIDTH_DEFINE_${FUZZ_WIDTH}})
target_compile_options(hostlayer_${FUZZ_WIDTH} PRIVATE -O1 -g ${PIXELGRAPH_FP_FLAGS}
                                                       ${PIXELGRAPH_SANITIZE_FLAGS})

function(pixelgraph_fuzz_target name)
  # Module sources are held to the project's warnings by the main build (gcc); clang's own
  # extra warnings there do not stop fuzzing.
  pixelgraph_kernel_sources(${name} kernel)
  add_library(fuzz_module_${name} OBJECT ${PG_SOURCE}/modules/${name}.cpp ${kernel})
  target_include_directories(fuzz_module_${name} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES})
  target_link_libraries(fuzz_module_${name} PRIVATE hostlayer_${FUZZ_WIDTH})
  target_compile_options(fuzz_module_${name} PRIVATE -O1 -g ${PIXELGRAPH_FP_FLAGS}
                         ${PIXELGRAPH_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link)
  add_executable(fuzz_${name} ${PG_SOURCE}/fuzz/fuzz_${name}.cpp
                              $<TARGET_OBJECTS:fuzz_module_${name}>)
  target_include_directories(fuzz_${name} PRIVATE ${PIXELGRAPH_MODULE_INCLUDES} ${PG_SOURCE}/fuzz
                                                  ${PG_SOURCE}/tests/support)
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
