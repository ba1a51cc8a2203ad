# The JDBC bridge classes (default package, as the native side looks them up), compiled into the
# archive that the Java host's class path names.
set(CMAKE_JAVA_COMPILE_FLAGS --release 17)
add_jar(jdbc_bridge_jar
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BoundParamArray.java
    ${CMAKE_CURRENT_LIST_DIR}/JDBCDataSource.java
    ${CMAKE_CURRENT_LIST_DIR}/ResultMeta.java
  OUTPUT_NAME cvjdbc50
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/java)
