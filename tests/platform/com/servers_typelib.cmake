# The type-library server: a module serving libraries built in code through DllGetTypeLib.
add_library(type_lib_server MODULE ${CMAKE_CURRENT_LIST_DIR}/servers/type_lib_server.cpp)
target_link_libraries(type_lib_server PRIVATE platform_com)
set_target_properties(type_lib_server PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                                 VISIBILITY_INLINES_HIDDEN ON)
target_link_options(type_lib_server PRIVATE -Wl,--no-undefined)
add_dependencies(platform_com_tests type_lib_server)
corvane_built_paths(platform_com_tests TYPE_LIB_SERVER $<TARGET_FILE:type_lib_server>)
