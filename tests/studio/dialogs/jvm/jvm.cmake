# The dialogs' tests that start a Java virtual machine (a JDBC data source defined in the JDBC
# Configuration dialog and connected): one machine per process, so an executable of their own;
# each test case runs in a process of its own under ctest.
file(GLOB DIALOGS_JVM_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
if(DIALOGS_JVM_TEST_SRCS)
  add_executable(studio_dialogs_jvm_tests ${DIALOGS_JVM_TEST_SRCS})
  corvane_test_code(studio_dialogs_jvm_tests)
  # libjvm is not linked: the host loads it at run time, as the program does.
  target_link_libraries(studio_dialogs_jvm_tests PRIVATE studio_dialogs studio_shell Qt6::Test
                        test_support GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
  target_include_directories(studio_dialogs_jvm_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                             ${JNI_INCLUDE_DIRS})
  add_dependencies(studio_dialogs_jvm_tests jdbc_bridge_jar)
  get_target_property(DIALOGS_JDBC_BRIDGE_JAR jdbc_bridge_jar JAR_FILE)
  target_compile_definitions(studio_dialogs_jvm_tests PRIVATE
    CORVANE_JDBC_BRIDGE_JAR="${DIALOGS_JDBC_BRIDGE_JAR}"
    CORVANE_POSTGRESQL_JDBC_JAR="/usr/share/java/postgresql.jar"
    CORVANE_SQLITE_JDBC_JAR="/usr/share/java/sqlite-jdbc.jar")
  gtest_discover_tests(studio_dialogs_jvm_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${CORVANE_TEST_FIXTURE})
endif()
