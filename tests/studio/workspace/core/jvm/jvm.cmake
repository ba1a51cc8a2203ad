# The workspace's tests that start a Java virtual machine (the JDBC manager and catalogue): one
# machine per process, so an executable of their own; each test case runs in a process of its own
# under ctest.
file(GLOB WORKSPACE_JVM_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
if(WORKSPACE_JVM_TEST_SRCS)
  add_executable(studio_workspace_core_jvm_tests ${WORKSPACE_JVM_TEST_SRCS})
  corvane_test_code(studio_workspace_core_jvm_tests)
  # libjvm is not linked: the host loads it at run time, as the program does. The data-source
  # dialogs the tests answer are real windows.
  target_link_libraries(studio_workspace_core_jvm_tests PRIVATE studio_workspace_core platform_gui
                        test_support GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
  target_include_directories(studio_workspace_core_jvm_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                             ${JNI_INCLUDE_DIRS})
  add_dependencies(studio_workspace_core_jvm_tests jdbc_bridge_jar)
  get_target_property(WORKSPACE_JDBC_BRIDGE_JAR jdbc_bridge_jar JAR_FILE)
  target_compile_definitions(studio_workspace_core_jvm_tests PRIVATE
    CORVANE_JDBC_BRIDGE_JAR="${WORKSPACE_JDBC_BRIDGE_JAR}"
    CORVANE_POSTGRESQL_JDBC_JAR="/usr/share/java/postgresql.jar"
    CORVANE_SQLITE_JDBC_JAR="/usr/share/java/sqlite-jdbc.jar"
    CORVANE_TEST_POSTGRES_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/test-postgres.sh"
    CORVANE_TEST_POSTGRES_CACHE="${CMAKE_BINARY_DIR}/tests/postgres-template")
  gtest_discover_tests(studio_workspace_core_jvm_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${CORVANE_TEST_FIXTURE})
endif()
