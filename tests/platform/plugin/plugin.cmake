# A plug-in module that opens modal windows, loaded by the GUI layer's tests with dlopen. Built
# as shipped plug-ins are (hidden symbols, its own copies of static libraries), it links the GUI
# layer, a shared library, so that the window table and the modal queue are the host's.
add_library(platform_test_dialog_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/dialog_plugin.cpp)
target_link_libraries(platform_test_dialog_plugin PRIVATE platform_gui)
target_include_directories(platform_test_dialog_plugin PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(platform_test_dialog_plugin PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_options(platform_test_dialog_plugin PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
add_dependencies(platform_gui_tests platform_test_dialog_plugin)
corvane_built_paths(platform_gui_tests
                    PLATFORM_TEST_DIALOG_PLUGIN $<TARGET_FILE:platform_test_dialog_plugin>)
target_link_libraries(platform_gui_tests PRIVATE ${CMAKE_DL_LIBS})
