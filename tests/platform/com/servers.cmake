# The in-process servers of the runtime's tests: an activation server (servers_activation.cmake)
# and a type-library server (servers_typelib.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/servers_activation.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/servers_typelib.cmake)
