# comlink's test servers: an in-process COM server module that registers its classes in the test's
# own registry and serves a type library built in code, and a small program that loads the real
# plug-in into a fresh process to watch its apartment thread at unload and at exit.
set(_comlink_servers ${CMAKE_CURRENT_LIST_DIR}/servers)

add_library(comlink_test_server MODULE ${_comlink_servers}/widget_server.cpp
  ${_comlink_servers}/call_objects.cpp)
target_link_libraries(comlink_test_server PRIVATE platform_com platform_registry platform_gui)
set_target_properties(comlink_test_server PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_options(comlink_test_server PRIVATE -Wl,--no-undefined)

add_executable(comlink_lifecycle_probe ${_comlink_servers}/lifecycle_probe.cpp)
target_link_libraries(comlink_lifecycle_probe PRIVATE ${CMAKE_DL_LIBS})

add_dependencies(comlink_tests comlink comlink_test_server comlink_lifecycle_probe)
target_include_directories(comlink_tests PRIVATE ${_comlink_servers})
corvane_built_paths(comlink_tests COMLINK_TEST_SERVER $<TARGET_FILE:comlink_test_server>
                    COMLINK_MODULE $<TARGET_FILE:comlink>
                    COMLINK_LIFECYCLE_PROBE $<TARGET_FILE:comlink_lifecycle_probe>)
