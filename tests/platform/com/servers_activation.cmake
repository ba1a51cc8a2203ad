# The activation tests' server, built as shipped servers are (hidden symbols but its exports), and
# a second build of it without DllGetClassObject.
foreach(server com_test_activation_server com_test_activation_server_bare)
  add_library(${server} MODULE ${CMAKE_CURRENT_LIST_DIR}/servers/activation_server.cpp)
  target_link_libraries(${server} PRIVATE platform_com ${CMAKE_DL_LIBS})
  set_target_properties(${server} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${server} PRIVATE -Wl,--no-undefined)
  add_dependencies(platform_com_tests ${server})
endforeach()
target_compile_definitions(com_test_activation_server_bare PRIVATE ACTIVATION_SERVER_NO_CLASS_OBJECT)
corvane_built_paths(platform_com_tests
                    ACTIVATION_SERVER $<TARGET_FILE:com_test_activation_server>
                    ACTIVATION_SERVER_BARE $<TARGET_FILE:com_test_activation_server_bare>)
target_link_libraries(platform_com_tests PRIVATE ${CMAKE_DL_LIBS})
