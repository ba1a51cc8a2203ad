# libFuzzer targets for the application-file reader (TZeltaFile::Load on any bytes) and for its
# chunk form (seeded with files the writer makes). Built only on request, with clang, in a build
# folder of its own; CI never runs them:
#
#   cmake -S . -B build-fuzz -G Ninja -DCORVANE_FUZZ=ON \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
#   cmake --build build-fuzz --target app_file_fuzzer
#   build-fuzz/app_file_fuzzer -max_total_time=600 corpus/ examples/
#   cmake --build build-fuzz --target chunk_file_fuzzer
#   mkdir -p chunk-corpus
#   CORVANE_CHUNK_SEEDS=chunk-corpus build-fuzz/chunk_file_fuzzer -max_total_time=600 chunk-corpus
#
# Every library the reader runs through is instrumented, whether it is defined before or after
# this file is included.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "CORVANE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

set(CORVANE_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
set(CORVANE_FUZZ_LINK_FLAGS -fsanitize=address,undefined)

add_compile_options(${CORVANE_FUZZ_COMPILE_FLAGS})
add_link_options(${CORVANE_FUZZ_LINK_FLAGS})
foreach(_fuzz_lib foundation xmltree metaobj model storage platform_registry)
  target_compile_options(${_fuzz_lib} PRIVATE ${CORVANE_FUZZ_COMPILE_FLAGS})
  target_link_options(${_fuzz_lib} PUBLIC ${CORVANE_FUZZ_LINK_FLAGS})
  # A shared library gets the sanitizer runtime from the fuzzer that loads it: its own
  # --no-undefined would refuse the runtime's symbols, so the last word here allows them.
  get_target_property(_fuzz_type ${_fuzz_lib} TYPE)
  if(_fuzz_type STREQUAL "SHARED_LIBRARY")
    target_link_options(${_fuzz_lib} PRIVATE -Wl,-z,undefs)
  endif()
endforeach()

add_executable(app_file_fuzzer ${CMAKE_CURRENT_LIST_DIR}/app_file_fuzzer.cpp)
target_compile_options(app_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(app_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(app_file_fuzzer PRIVATE storage)
set_target_properties(app_file_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The credentials of chunk files pass through the data subsystem's stored-credential cipher.
add_executable(chunk_file_fuzzer ${CMAKE_CURRENT_LIST_DIR}/chunk_file_fuzzer.cpp)
target_compile_options(chunk_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(chunk_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(chunk_file_fuzzer PRIVATE storage data)
set_target_properties(chunk_file_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
