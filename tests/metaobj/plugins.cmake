# Real handler plug-ins that the metaobj tests load with dlopen. Each keeps the static libraries
# it links to itself, so its copy of the meta-object library is its own, as in a shipped plug-in.
function(metaobj_test_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE metaobj)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/metaobj)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  add_dependencies(metaobj_tests ${name})
endfunction()

set(_plugins ${CMAKE_CURRENT_LIST_DIR}/plugins)
metaobj_test_plugin(metaobj_test_good
  ${_plugins}/good_plugin.cpp ${_plugins}/calculator_handler.cpp)
metaobj_test_plugin(metaobj_test_wrong_version
  ${_plugins}/good_plugin.cpp ${_plugins}/calculator_handler.cpp)
target_compile_definitions(metaobj_test_wrong_version PRIVATE TEST_PLUGIN_VERSION=0x10001)
metaobj_test_plugin(metaobj_test_missing_exports
  ${_plugins}/missing_exports_plugin.cpp ${_plugins}/calculator_handler.cpp)
metaobj_test_plugin(metaobj_test_no_entry
  ${_plugins}/missing_exports_plugin.cpp ${_plugins}/calculator_handler.cpp)
target_compile_definitions(metaobj_test_no_entry PRIVATE TEST_PLUGIN_NO_ENTRY_POINTS)

# The facade tests register the same calculator as a handler built into the program.
target_sources(metaobj_tests PRIVATE ${_plugins}/calculator_handler.cpp)
target_include_directories(metaobj_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
corvane_built_paths(metaobj_tests
                    METAOBJ_TEST_GOOD_PLUGIN $<TARGET_FILE:metaobj_test_good>
                    METAOBJ_TEST_WRONG_VERSION_PLUGIN $<TARGET_FILE:metaobj_test_wrong_version>
                    METAOBJ_TEST_MISSING_EXPORTS_PLUGIN $<TARGET_FILE:metaobj_test_missing_exports>
                    METAOBJ_TEST_NO_ENTRY_PLUGIN $<TARGET_FILE:metaobj_test_no_entry>)
