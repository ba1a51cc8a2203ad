# The build dispatchers and the build output pane against a real Java virtual machine. A process
# hosts one machine, whose class path is fixed when it starts, so each test case picks the
# compiler archive it needs before the machine starts and runs in a process of its own under
# ctest.
file(GLOB SHELL_JVM_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(studio_shell_jvm_tests ${SHELL_JVM_TEST_SRCS})
corvane_test_code(studio_shell_jvm_tests)
# libjvm is not linked: the host loads it at run time, as the program does.
target_link_libraries(studio_shell_jvm_tests PRIVATE studio_shell test_support Qt6::Test
                      GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
# A folder of its own, with a Library beside the program as the build commands look for it: the
# real run-time archive, and in place of the compiler an archive without classes, so that the
# machine finds the compiler each test names in CLASSPATH.
set(SHELL_JVM_TEST_DIR ${CMAKE_BINARY_DIR}/tests/shell-jvm)
set_target_properties(studio_shell_jvm_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SHELL_JVM_TEST_DIR})
file(MAKE_DIRECTORY ${SHELL_JVM_TEST_DIR}/Library ${CMAKE_BINARY_DIR}/tests/shell-jvm-empty)
file(WRITE ${CMAKE_BINARY_DIR}/tests/shell-jvm-empty/README "no classes\n")
file(ARCHIVE_CREATE OUTPUT ${SHELL_JVM_TEST_DIR}/Library/cvcompiler.jar
     PATHS ${CMAKE_BINARY_DIR}/tests/shell-jvm-empty/README FORMAT zip)
get_target_property(CVRUNTIME_JAR cvruntime_jar JAR_FILE)
add_custom_command(TARGET studio_shell_jvm_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CVRUNTIME_JAR} ${SHELL_JVM_TEST_DIR}/Library/)
target_include_directories(studio_shell_jvm_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                           ${JNI_INCLUDE_DIRS})
# Two compilers of our own beside the shipped one: one that records its calls and fails on
# request, and one that lacks a method.
set(CMAKE_JAVA_COMPILE_FLAGS --release 17)
add_jar(scripted_compiler_jar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scripted/cvcompiler/compiler/Dispatcher2.java
  OUTPUT_NAME scripted-compiler
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
add_jar(incomplete_compiler_jar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/incomplete/cvcompiler/compiler/Dispatcher2.java
  OUTPUT_NAME incomplete-compiler
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
add_dependencies(studio_shell_jvm_tests cvcompiler_jar cvruntime_jar scripted_compiler_jar
                 incomplete_compiler_jar)
get_target_property(CVCOMPILER_JAR cvcompiler_jar JAR_FILE)
get_target_property(SCRIPTED_COMPILER_JAR scripted_compiler_jar JAR_FILE)
get_target_property(INCOMPLETE_COMPILER_JAR incomplete_compiler_jar JAR_FILE)
target_compile_definitions(studio_shell_jvm_tests PRIVATE
  CORVANE_CVCOMPILER_JAR="${CVCOMPILER_JAR}"
  CORVANE_SCRIPTED_COMPILER_JAR="${SCRIPTED_COMPILER_JAR}"
  CORVANE_INCOMPLETE_COMPILER_JAR="${INCOMPLETE_COMPILER_JAR}"
  CORVANE_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
gtest_discover_tests(studio_shell_jvm_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${CORVANE_TEST_FIXTURE}
             SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
