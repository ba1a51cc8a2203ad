# The stand-in Oracle client the Oracle data source's tests load at run time: one source over
# SQLite built three ways — under the first library name, under the fallback name only, and
# without "opinit" (a library the binding must refuse).
find_package(SQLite3 REQUIRED)

function(oracle_stand_in target output)
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/oracle_stand_in/stand_in.cpp)
  target_link_libraries(${target} PRIVATE SQLite::SQLite3)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/oracle
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  add_dependencies(data_tests ${target})
endfunction()

oracle_stand_in(oracle_stand_in OCI)
oracle_stand_in(oracle_stand_in_fallback OCIW32)
oracle_stand_in(oracle_stand_in_no_init OCI-without-init)
target_compile_definitions(oracle_stand_in_no_init PRIVATE STAND_IN_WITHOUT_INIT)

target_link_libraries(data_tests PRIVATE SQLite::SQLite3 ${CMAKE_DL_LIBS})
corvane_built_paths(data_tests ORACLE_STAND_IN $<TARGET_FILE:oracle_stand_in>
                    ORACLE_STAND_IN_FALLBACK $<TARGET_FILE:oracle_stand_in_fallback>
                    ORACLE_STAND_IN_WITHOUT_INIT $<TARGET_FILE:oracle_stand_in_no_init>)
