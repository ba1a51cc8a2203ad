# Tests that start the Java virtual machine. A process can host one machine only, so they have an
# executable of their own; each test case still runs in a process of its own under ctest.
file(GLOB JVM_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(jvm_tests ${JVM_TEST_SRCS})
corvane_test_code(jvm_tests)
# libjvm is not linked: the host loads it at run time, as the program does.
target_link_libraries(jvm_tests PRIVATE engine data test_support GTest::gtest GTest::gtest_main
                      ${CMAKE_DL_LIBS})
target_include_directories(jvm_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${JNI_INCLUDE_DIRS})
add_dependencies(jvm_tests jdbc_bridge_jar)
get_target_property(JDBC_BRIDGE_JAR jdbc_bridge_jar JAR_FILE)
target_compile_definitions(jvm_tests PRIVATE
  CORVANE_JDBC_BRIDGE_JAR="${JDBC_BRIDGE_JAR}"
  CORVANE_POSTGRESQL_JDBC_JAR="/usr/share/java/postgresql.jar"
  CORVANE_SQLITE_JDBC_JAR="/usr/share/java/sqlite-jdbc.jar"
  CORVANE_TEST_POSTGRES_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/test-postgres.sh"
  CORVANE_TEST_POSTGRES_CACHE="${CMAKE_BINARY_DIR}/tests/postgres-template")
gtest_discover_tests(jvm_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${CORVANE_TEST_FIXTURE})
