# The action editors over objects of the JavaBean plug-in, whose types come from a real Java
# virtual machine: one machine per process, so an executable of their own; each test case runs in
# a process of its own under ctest.
file(GLOB EDITORS_JVM_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(studio_editors_jvm_tests ${EDITORS_JVM_TEST_SRCS})
corvane_test_code(studio_editors_jvm_tests)
# libjvm is not linked: the studio's host loads it at run time, as the program does.
target_link_libraries(studio_editors_jvm_tests PRIVATE studio_editors studio_shell Qt6::Test
                      test_support GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(studio_editors_jvm_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(studio_editors_jvm_tests beanlink beanlink_test_jars beanlink_support_jar)
target_compile_definitions(studio_editors_jvm_tests PRIVATE
  EDITORS_JVM_BEANLINK_MODULE="$<TARGET_FILE:beanlink>"
  EDITORS_JVM_CALLS_JAR="${BEANLINK_TEST_JARS}/calls.jar"
  EDITORS_JVM_SUPPORT_JAR="${BEANLINK_TEST_SUPPORT_JAR}")
gtest_discover_tests(studio_editors_jvm_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${CORVANE_TEST_FIXTURE})
