# The stand-in compiler for Java and its run-time archive. The Java host puts
# <program dir>/Library/cvcompiler.jar on the machine's class path, and the build dispatcher names
# <program dir>/Library/cvruntime.jar in the class path it hands the compiler, so both archives
# are built beside the program and installed beside it.
set(CMAKE_JAVA_COMPILE_FLAGS --release 17)
add_jar(cvcompiler_jar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvcompiler/compiler/Dispatcher2.java
  OUTPUT_NAME cvcompiler
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/program/Library)
add_jar(cvruntime_jar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvcompiler/runtime/RuntimeInfo.java
  OUTPUT_NAME cvruntime
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/program/Library)
install_jar(cvcompiler_jar DESTINATION lib/corvane-studio/Library)
install_jar(cvruntime_jar DESTINATION lib/corvane-studio/Library)
