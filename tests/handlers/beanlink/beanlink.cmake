# The JavaBean plug-in's tests. They start a Java virtual machine, so they have an executable of
# their own; each test case runs in a process of its own under ctest.
#
# The test archives are made here with javac and jar: beans with every accessor kind, a
# serialized bean written by a small program, a manifest name long enough to be continued, an
# archive without bean sections, two archives holding one class, the probe that reads
# manifests both ways, and the beans whose methods are called (calls.jar).
set(BEANLINK_TEST_JAVA_DIR ${CMAKE_CURRENT_LIST_DIR}/java)
set(BEANLINK_TEST_JARS ${CMAKE_BINARY_DIR}/tests/beanlink-jars)
set(BEANLINK_TEST_CLASSES ${BEANLINK_TEST_JARS}/classes)
file(GLOB_RECURSE BEANLINK_TEST_JAVA_SRCS CONFIGURE_DEPENDS ${BEANLINK_TEST_JAVA_DIR}/*.java)
get_target_property(BEANLINK_TEST_SUPPORT_JAR beanlink_support_jar JAR_FILE)

set(_long com/acme/widgets/with/a/rather/lengthy/group/name/LongNamedWidget.class)
file(WRITE ${BEANLINK_TEST_JARS}/beans.mf
  "Manifest-Version: 1.0\n\nName: com/acme/Clock.class\nJava-Bean: True\n\n"
  "Name: com/acme/Saved.ser\nJava-Bean: true\n\n"
  "Name: ${_long}\nJava-Bean: True\n\n")
file(WRITE ${BEANLINK_TEST_JARS}/plain.mf
  "Manifest-Version: 1.0\n\nName: com/acme/plain/Gear.class\nJava-Bean: False\n\n")
file(WRITE ${BEANLINK_TEST_JARS}/calls.mf
  "Manifest-Version: 1.0\n\nName: com/acme/calls/Timer.class\nJava-Bean: True\n\n"
  "Name: com/acme/calls/Calculator.class\nJava-Bean: True\n\n"
  "Name: com/acme/calls/Bag.class\nJava-Bean: True\n\n"
  "Name: com/acme/calls/Broken.class\nJava-Bean: True\n\n")
file(WRITE ${BEANLINK_TEST_JARS}/twin.mf
  "Manifest-Version: 1.0\n\nName: com/acme/Twin.class\nJava-Bean: True\n\n")

set(_jar ${Java_JAR_EXECUTABLE} --create --file)
add_custom_command(
  OUTPUT ${BEANLINK_TEST_JARS}/beans.jar ${BEANLINK_TEST_JARS}/plain.jar
         ${BEANLINK_TEST_JARS}/twin_a.jar ${BEANLINK_TEST_JARS}/twin_b.jar
         ${BEANLINK_TEST_JARS}/probe.jar ${BEANLINK_TEST_JARS}/calls.jar
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BEANLINK_TEST_CLASSES}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -nowarn -d ${BEANLINK_TEST_CLASSES}
          -cp ${BEANLINK_TEST_SUPPORT_JAR} ${BEANLINK_TEST_JAVA_SRCS}
  COMMAND ${Java_JAVA_EXECUTABLE} -cp ${BEANLINK_TEST_CLASSES} SerializedBeanWriter
          ${BEANLINK_TEST_CLASSES}/com/acme/Saved.ser
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/beans.jar --manifest ${BEANLINK_TEST_JARS}/beans.mf
          -C ${BEANLINK_TEST_CLASSES} com/acme/Clock.class
          -C ${BEANLINK_TEST_CLASSES} com/acme/Saved.class
          -C ${BEANLINK_TEST_CLASSES} com/acme/Saved.ser
          -C ${BEANLINK_TEST_CLASSES} ${_long}
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/plain.jar --manifest ${BEANLINK_TEST_JARS}/plain.mf
          -C ${BEANLINK_TEST_CLASSES} com/acme/plain/Gear.class
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/twin_a.jar --manifest ${BEANLINK_TEST_JARS}/twin.mf
          -C ${BEANLINK_TEST_CLASSES} com/acme/Twin.class
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/twin_b.jar --manifest ${BEANLINK_TEST_JARS}/twin.mf
          -C ${BEANLINK_TEST_CLASSES} com/acme/Twin.class
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/probe.jar
          -C ${BEANLINK_TEST_CLASSES} ManifestProbe.class
  COMMAND ${_jar} ${BEANLINK_TEST_JARS}/calls.jar --manifest ${BEANLINK_TEST_JARS}/calls.mf
          -C ${BEANLINK_TEST_CLASSES} com/acme/calls
  DEPENDS ${BEANLINK_TEST_JAVA_SRCS} ${BEANLINK_TEST_SUPPORT_JAR} beanlink_support_jar
          ${BEANLINK_TEST_JARS}/beans.mf ${BEANLINK_TEST_JARS}/plain.mf
          ${BEANLINK_TEST_JARS}/twin.mf ${BEANLINK_TEST_JARS}/calls.mf
  COMMENT "Building the JavaBean test archives"
  VERBATIM)
add_custom_target(beanlink_test_jars DEPENDS ${BEANLINK_TEST_JARS}/beans.jar)

file(GLOB BEANLINK_TEST_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(beanlink_tests ${BEANLINK_TEST_SRCS})
# libjvm is not linked: the host and the plug-in load it at run time, as the program does.
target_link_libraries(beanlink_tests PRIVATE beanlink_objects engine data test_support
                      GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(beanlink_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${JNI_INCLUDE_DIRS})
add_dependencies(beanlink_tests beanlink beanlink_test_jars jdbc_bridge_jar)
get_target_property(BEANLINK_JDBC_BRIDGE_JAR jdbc_bridge_jar JAR_FILE)
find_program(BEANLINK_JAVAP javap HINTS ${Java_JAVAC_EXECUTABLE}/.. REQUIRED)
corvane_built_paths(beanlink_tests
  BEANLINK_TEST_JARS ${BEANLINK_TEST_JARS}
  BEANLINK_SUPPORT_JAR ${BEANLINK_TEST_SUPPORT_JAR}
  BEANLINK_MODULE $<TARGET_FILE:beanlink>
  CORVANE_JDBC_BRIDGE_JAR ${BEANLINK_JDBC_BRIDGE_JAR})
target_compile_definitions(beanlink_tests PRIVATE
  BEANLINK_JAVAP="${BEANLINK_JAVAP}"
  BEANLINK_JNI_HEADER="${JAVA_INCLUDE_PATH}/jni.h"
  CORVANE_SQLITE_JDBC_JAR="/usr/share/java/sqlite-jdbc.jar")
gtest_discover_tests(beanlink_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "beanlink."
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
