# The stand-in external data-source libraries the library-call data source's tests load at run
# time: one C source built complete, without ExtSrcErrorCode, without ExtSrcFetchNextRow, and
# complete with a constructor that marks its loading.
function(external_library_stand_in target output)
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/external_library_stand_in/stand_in.c)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/extsrc
    C_VISIBILITY_PRESET hidden)
  target_link_libraries(${target} PRIVATE Threads::Threads)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  add_dependencies(data_tests ${target})
endfunction()

find_package(Threads REQUIRED)
external_library_stand_in(external_library_stand_in ExtSrcComplete)
external_library_stand_in(external_library_stand_in_no_error_code ExtSrcWithoutErrorCode)
external_library_stand_in(external_library_stand_in_no_fetch ExtSrcWithoutFetchNextRow)
external_library_stand_in(external_library_stand_in_marked ExtSrcMarked)
target_compile_definitions(external_library_stand_in_no_error_code PRIVATE
  STAND_IN_WITHOUT_ERROR_CODE)
target_compile_definitions(external_library_stand_in_no_fetch PRIVATE
  STAND_IN_WITHOUT_FETCH_NEXT_ROW)
target_compile_definitions(external_library_stand_in_marked PRIVATE STAND_IN_MARKS_LOAD)
corvane_built_paths(data_tests EXTERNAL_STAND_IN $<TARGET_FILE:external_library_stand_in>
  EXTERNAL_STAND_IN_WITHOUT_ERROR_CODE $<TARGET_FILE:external_library_stand_in_no_error_code>
  EXTERNAL_STAND_IN_WITHOUT_FETCH $<TARGET_FILE:external_library_stand_in_no_fetch>
  EXTERNAL_STAND_IN_MARKED $<TARGET_FILE:external_library_stand_in_marked>)
