#pragma once
// What every test of the Java virtual machine needs before the machine starts: the class path
// with the JDBC bridge archive of this build and the Debian JDBC drivers. The program's own
// folder holds no archive in a build tree, so the archives come through CLASSPATH, as a
// deployer's drivers do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace corvane::test {

inline constexpr const char kJdbcBridgeJar[] = CORVANE_JDBC_BRIDGE_JAR;
inline constexpr const char kPostgresJdbcJar[] = CORVANE_POSTGRESQL_JDBC_JAR;
inline constexpr const char kSqliteJdbcJar[] = CORVANE_SQLITE_JDBC_JAR;

class JvmTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string classPath =
            std::string(kJdbcBridgeJar) + ":" + kPostgresJdbcJar + ":" + kSqliteJdbcJar;
        setenv("CLASSPATH", classPath.c_str(), 1);
    }
};

inline const bool kJvmTestEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new JvmTestEnvironment);
    return true;
}();

}  // namespace corvane::test
