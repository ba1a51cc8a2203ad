// The Java support classes, driven through JNI in the studio's machine as the plug-in drives them.

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "beanlink_test_support.h"
#include "built_paths.h"
#include "handlers/beanlink/bean_handler_methods.h"
#include "handlers/beanlink/bean_registry.h"
#include "support/corvane_home.h"

namespace beanlink {
namespace {

using test::TestJar;

// The standard output of a command.
std::string Output(const std::string& command) {
    // Runs the command through the shell and collects what it prints. The exit status is not
    // passed on, and a command that cannot be started gives an empty text, so callers have to
    // judge the text itself.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        // Appends by count, because the buffer has no terminator and the last block is usually
        // shorter.
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

struct Property {
    std::string type;
    // A set of bits: 1 getter, 2 setter, 4 an "is" getter, and 8 and 16 for the getItem and
    // setItem pair. The -1 is no valid set, so a default entry cannot pass for a property without
    // accessors.
    int accessors = -1;
};

class JavaSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the start, because a machine takes its class path when it is created.
        test::SetClassPath(TestJar("probe.jar"));
        env_ = test::StartHostMachine();
        // A failed start has already been reported. Leaving here keeps the calls below from going
        // through a null pointer, and the test body is then not run.
        ASSERT_NE(env_, nullptr);
        handlerClass_ = env_->FindClass(kBeanHandlerClass);
        ASSERT_NE(handlerClass_, nullptr);
        stringClass_ = env_->FindClass("java/lang/String");
    }

    // The enumerator is the index into kBeanHandlerMethods, so the two must keep the same order. A
    // wrong name or signature gives a null ID and a pending NoSuchMethodError, and a null ID must
    // not be passed to a call.
    jmethodID Method(BeanHandlerMethod method) {
        return env_->GetMethodID(handlerClass_, kBeanHandlerMethods[method].name,
                                 kBeanHandlerMethods[method].signature);
    }
    jobject NewHandler() { return env_->NewObject(handlerClass_, Method(kBeanHandlerInit)); }
    jstring Java(const std::string& text) { return env_->NewStringUTF(text.c_str()); }
    // Null becomes "<null>", so a test can tell it from an empty string. The cast is not checked:
    // the value must be a java.lang.String.
    std::string Text(jobject value) {
        if (value == nullptr) {
            return "<null>";
        }
        const char* chars = env_->GetStringUTFChars(static_cast<jstring>(value), nullptr);
        std::string text = chars;
        env_->ReleaseStringUTFChars(static_cast<jstring>(value), chars);
        return text;
    }
    bool Initialize(jobject handler, const std::string& path) {
        jboolean opened =
            env_->CallBooleanMethod(handler, Method(kBeanHandlerInitialize), Java(path));
        // An archive that cannot be opened has to be reported by false, not by an exception. A
        // pending exception would also make most of the following JNI calls invalid.
        EXPECT_FALSE(env_->ExceptionCheck());
        return opened == JNI_TRUE;
    }
    jint Int(jobject handler, BeanHandlerMethod method, jint a) {
        jint answer = env_->CallIntMethod(handler, Method(method), a);
        EXPECT_FALSE(env_->ExceptionCheck());
        return answer;
    }
    std::set<std::string> BeanNames(jobject handler) {
        // A set, since the order in which an archive lists its beans is not what the tests
        // compare.
        std::set<std::string> names;
        jint count = env_->CallIntMethod(handler, Method(kBeanHandlerGetBeanCount));
        for (jint i = 0; i < count; ++i) {
            names.insert(Text(env_->CallObjectMethod(handler, Method(kBeanHandlerGetBeanName), i)));
        }
        return names;
    }
    jint BeanIndex(jobject handler, const std::string& name) {
        jint index = env_->CallIntMethod(handler, Method(kBeanHandlerGetBeanIndex), Java(name));
        EXPECT_FALSE(env_->ExceptionCheck());
        return index;
    }
    // The Java side fills arrays that the caller makes, sized by the count asked for just before.
    // Index i means the same property in all three arrays.
    std::map<std::string, Property> Properties(jobject handler, jint bean) {
        jint count = Int(handler, kBeanHandlerGetPropertyCount, bean);
        jobjectArray types = env_->NewObjectArray(count, stringClass_, nullptr);
        jobjectArray names = env_->NewObjectArray(count, stringClass_, nullptr);
        jintArray accessors = env_->NewIntArray(count);
        // Types come before names here, but names before types in the method query. Both are
        // String arrays, so swapping them would raise no error and only mix up the texts.
        jint filled = env_->CallIntMethod(handler, Method(kBeanHandlerGetPropertyInfo), bean, count,
                                          types, names, accessors);
        EXPECT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(filled, count);
        std::vector<jint> bits(static_cast<size_t>(count));
        env_->GetIntArrayRegion(accessors, 0, count, bits.data());
        std::map<std::string, Property> properties;
        for (jint i = 0; i < filled; ++i) {
            properties[Text(env_->GetObjectArrayElement(names, i))] =
                Property{Text(env_->GetObjectArrayElement(types, i)), bits[i]};
        }
        return properties;
    }
    // The index is the number under which the handler knows the method. It goes into the parameter
    // queries and need not equal the row in which the method was listed.
    struct MethodRow {
        std::string type;
        jint index;
    };
    std::map<std::string, MethodRow> Methods(jobject handler, jint bean) {
        jint count = Int(handler, kBeanHandlerGetMethodCount, bean);
        jobjectArray names = env_->NewObjectArray(count, stringClass_, nullptr);
        jobjectArray types = env_->NewObjectArray(count, stringClass_, nullptr);
        jintArray indexes = env_->NewIntArray(count);
        jint filled = env_->CallIntMethod(handler, Method(kBeanHandlerGetMethodInfo), bean, count,
                                          names, types, indexes);
        EXPECT_EQ(filled, count);
        std::vector<jint> positions(static_cast<size_t>(count));
        env_->GetIntArrayRegion(indexes, 0, count, positions.data());
        std::map<std::string, MethodRow> methods;
        for (jint i = 0; i < filled; ++i) {
            // Overloads share a name and so a key: the last one listed stays in the map.
            methods[Text(env_->GetObjectArrayElement(names, i))] =
                MethodRow{Text(env_->GetObjectArrayElement(types, i)), positions[i]};
        }
        return methods;
    }

    // A JNIEnv belongs to one thread, so the helpers must run on the thread that ran SetUp.
    JNIEnv* env_ = nullptr;
    jclass handlerClass_ = nullptr;
    jclass stringClass_ = nullptr;
};

TEST_F(JavaSideTest, NativeMethodTableMatchesTheCompiledClass) {
    // javap's descriptors of the class as built, "<init>" for the constructor.
    std::string listing =
        Output(std::string(BEANLINK_JAVAP) + " -s -cp " + BEANLINK_SUPPORT_JAR + " BeanHandler");
    // A multimap, because overloads give several descriptors for one name.
    std::multimap<std::string, std::string> compiled;
    // The member name seen last, waiting for its descriptor: javap -s prints the declaration on
    // one line and the descriptor on the next.
    std::string pending;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        // For a last line without a line end, end is npos and the length becomes huge; substr cuts
        // it at the end of the text.
        std::string line = listing.substr(start, end - start);
        start = end == std::string::npos ? listing.size() : end + 1;
        size_t open = line.find('(');
        size_t descriptor = line.find("descriptor: ");
        // Tested before the parenthesis, since a method's descriptor line, such as "descriptor:
        // (I)I", contains one too. A field leaves pending empty, so its descriptor is passed over.
        if (descriptor != std::string::npos && !pending.empty()) {
            // 12 is the length of "descriptor: ".
            compiled.emplace(pending, line.substr(descriptor + 12));
            pending.clear();
        } else if (open != std::string::npos) {
            // The name stands between the last space before '(' and the '(' itself: "public int
            // size();" gives size.
            size_t nameStart = line.rfind(' ', open);
            pending = line.substr(nameStart + 1, open - nameStart - 1);
            // javap shows a constructor under the class name, while JNI looks it up as "<init>".
            if (pending == "BeanHandler") {
                pending = "<init>";
            }
        }
    }
    // Without this, a javap that did not run would show up as one mismatch for every method of the
    // table.
    ASSERT_FALSE(compiled.empty()) << listing;
    for (const JavaMethodName& method : kBeanHandlerMethods) {
        SCOPED_TRACE(method.name);
        // One overload with exactly this signature is enough.
        auto [first, last] = compiled.equal_range(method.name);
        bool found = std::any_of(
            first, last, [&](const auto& entry) { return entry.second == method.signature; });
        EXPECT_TRUE(found) << method.signature;
        // Asks the running machine as well: the listing was read from the archive, and this is the
        // class that was really loaded.
        EXPECT_NE(env_->GetMethodID(handlerClass_, method.name, method.signature), nullptr);
    }
}

TEST_F(JavaSideTest, PropertiesOfEveryAccessorKind) {
    jobject handler = NewHandler();
    ASSERT_TRUE(Initialize(handler, TestJar("beans.jar")));
    jint clock = BeanIndex(handler, "com.ACME.clock");  // case ignored
    ASSERT_GE(clock, 0);
    std::map<std::string, Property> properties = Properties(handler, clock);
    struct Case {
        const char* name;
        const char* type;
        int accessors;
    };
    const Case cases[] = {
        {"name", "java.lang.String", 1 | 2}, {"firstName", "java.lang.String", 1},
        {"visible", "boolean", 4},           {"item", "java.lang.String", 8 | 16},
        {"class", "java.lang.Class", 1},
    };
    // Catches properties too many, while the loop catches missing ones. The class entry comes from
    // Object.getClass, which every bean inherits.
    EXPECT_EQ(properties.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before operator[], which would insert an empty entry for a missing name.
        ASSERT_EQ(properties.count(c.name), 1u);
        EXPECT_EQ(properties[c.name].type, c.type);
        EXPECT_EQ(properties[c.name].accessors, c.accessors);
    }
}

TEST_F(JavaSideTest, MethodsLeaveAccessorsOutAndDescribeTheirParameters) {
    jobject handler = NewHandler();
    ASSERT_TRUE(Initialize(handler, TestJar("beans.jar")));
    jint clock = BeanIndex(handler, "com.acme.Clock");
    std::map<std::string, MethodRow> methods = Methods(handler, clock);
    // These methods are reported as properties already and must not appear a second time as
    // methods.
    for (const char* accessor : {"getName", "setName", "isVisible", "getItem", "setItem"}) {
        EXPECT_EQ(methods.count(accessor), 0u) << accessor;
    }
    ASSERT_EQ(methods.count("tick"), 1u);
    ASSERT_EQ(methods.count("reset"), 1u);
    EXPECT_EQ(methods["tick"].type, "int");
    EXPECT_EQ(methods["reset"].type, "void");
    EXPECT_EQ(methods["toString"].type, "java.lang.String");

    // Taken from the listing rather than written as a number, since the order of the methods is up
    // to the Java side.
    jint tick = methods["tick"].index;
    EXPECT_EQ(env_->CallIntMethod(handler, Method(kBeanHandlerGetParameterCount), clock, tick), 2);
    jobjectArray names = env_->NewObjectArray(2, stringClass_, nullptr);
    jobjectArray types = env_->NewObjectArray(2, stringClass_, nullptr);
    EXPECT_EQ(env_->CallIntMethod(handler, Method(kBeanHandlerGetParameterInfo), clock, tick, 2,
                                  names, types),
              2);
    EXPECT_EQ(Text(env_->GetObjectArrayElement(types, 0)), "int");
    EXPECT_EQ(Text(env_->GetObjectArrayElement(types, 1)), "java.lang.String");
    // A parameter name that is not known comes back as an empty string, not as null, which Text
    // would show as "<null>".
    EXPECT_EQ(Text(env_->GetObjectArrayElement(names, 0)), "");
    // Beans and methods that do not exist answer 0.
    EXPECT_EQ(env_->CallIntMethod(handler, Method(kBeanHandlerGetParameterCount), clock, 9999), 0);
    EXPECT_EQ(env_->CallIntMethod(handler, Method(kBeanHandlerGetParameterCount), 99, 0), 0);
    // An index out of range is answered without an exception, so the plug-in need not check it
    // first.
    EXPECT_EQ(Int(handler, kBeanHandlerGetPropertyCount, 99), 0);
    EXPECT_FALSE(env_->ExceptionCheck());
}

TEST_F(JavaSideTest, SerializedBeanIsIntrospectedFromItsPrototype) {
    jobject handler = NewHandler();
    ASSERT_TRUE(Initialize(handler, TestJar("beans.jar")));
    jint saved = BeanIndex(handler, "com.acme.Saved");
    ASSERT_GE(saved, 0);
    std::map<std::string, Property> properties = Properties(handler, saved);
    ASSERT_EQ(properties.count("label"), 1u);
    EXPECT_EQ(properties["label"].type, "java.lang.String");
    // 1 | 2: label has a getter and a setter.
    EXPECT_EQ(properties["label"].accessors, 3);

    // The instance comes from the serialized prototype, not from the constructor.
    jclass loaderClass = env_->FindClass("JarLoader");
    // Goes past BeanHandler to the classes JarLoader and JarInfo, because the instance itself is
    // needed here.
    jobject loader = env_->NewObject(
        loaderClass, env_->GetMethodID(loaderClass, "<init>", "(Ljava/lang/String;)V"),
        Java(TestJar("beans.jar")));
    jobject info =
        env_->CallObjectMethod(loader, env_->GetMethodID(loaderClass, "loadJar", "()LJarInfo;"));
    ASSERT_NE(info, nullptr);
    jclass infoClass = env_->FindClass("JarInfo");
    jobject instance = env_->CallObjectMethod(
        info, env_->GetMethodID(infoClass, "getInstance", "(Ljava/lang/String;)Ljava/lang/Object;"),
        Java("com.acme.Saved"));
    ASSERT_NE(instance, nullptr);
    // Looked up through the object's own class: beans.jar is not on the CLASSPATH of this fixture,
    // so FindClass could not be relied on for the bean.
    jmethodID getLabel =
        env_->GetMethodID(env_->GetObjectClass(instance), "getLabel", "()Ljava/lang/String;");
    EXPECT_EQ(Text(env_->CallObjectMethod(instance, getLabel)), "prototype");
    EXPECT_EQ(env_->CallBooleanMethod(
                  info, env_->GetMethodID(infoClass, "isFromPrototype", "(Ljava/lang/String;)Z"),
                  Java("com.acme.Saved")),
              JNI_TRUE);
    EXPECT_FALSE(env_->ExceptionCheck());
}

TEST_F(JavaSideTest, ArchivesAndTheirBeans) {
    std::string folder = corvane::test::MakeTempDir("archives");
    // These two exist but are no archives, while missing.jar is deliberately not created. "." and
    // ".." exist too, but as folders.
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/empty.jar", ""));
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/text.jar", "not an archive\n"));
    struct Case {
        std::string path;
        bool opens;
        std::set<std::string> beans;
    };
    const Case cases[] = {
        {TestJar("beans.jar"),
         true,
         {"com.acme.Clock", "com.acme.Saved",
          "com.acme.widgets.with.a.rather.lengthy.group.name.LongNamedWidget"}},
        {TestJar("plain.jar"), true, {}},  // classes, but no section marks a bean
        {TestJar("twin_a.jar"), true, {"com.acme.Twin"}},
        {folder + "/empty.jar", false, {}},
        {folder + "/text.jar", false, {}},
        {folder + "/missing.jar", false, {}},
        {".", false, {}},
        {"..", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new handler for each case, so that beans of the archive before cannot make up for a
        // failed open.
        jobject handler = NewHandler();
        EXPECT_EQ(Initialize(handler, c.path), c.opens);
        EXPECT_EQ(BeanNames(handler), c.beans);
        // After a failed open the path is an empty string, not null and not the path that was
        // tried.
        EXPECT_EQ(Text(env_->CallObjectMethod(handler, Method(kBeanHandlerGetJarPath))),
                  c.opens ? c.path : "");
        std::vector<std::string> listed;
        // The C++ side must agree with the handler. A path that does not open counts as 0 beans,
        // the same answer as for an archive without beans.
        EXPECT_EQ(ListArchiveBeans(c.path, listed), static_cast<int32_t>(c.beans.size()));
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), c.beans);
    }
}

TEST_F(JavaSideTest, BeanIndexOfAnEmptyNameIsZero) {
    jobject handler = NewHandler();
    EXPECT_EQ(BeanIndex(handler, ""), -1);  // no archive yet
    ASSERT_TRUE(Initialize(handler, TestJar("plain.jar")));
    // plain.jar has no beans at all, yet the empty name gives 0. An index of 0 is therefore no
    // proof that the bean exists.
    EXPECT_EQ(BeanIndex(handler, ""), 0);
    EXPECT_EQ(BeanIndex(handler, "com.acme.plain.Gear"), -1);
}

TEST_F(JavaSideTest, LoadClassTriesEachArchiveOfTheListInTurn) {
    jobject handler = NewHandler();
    jclass classClass = env_->FindClass("java/lang/Class");
    struct Case {
        // Archives joined with ';'. Empty entries and an archive that does not exist are passed
        // over without an exception, so the search goes on to the ones after them.
        std::string list;
        bool found;
    };
    // The archives share one class loader: once found, the class stays loaded, so the cases
    // that find nothing come first.
    const Case cases[] = {
        {TestJar("plain.jar"), false},
        {"", false},
        {TestJar("no-such.jar") + ";;" + TestJar("plain.jar"), false},
        {";;" + TestJar("plain.jar") + ";" + TestJar("twin_b.jar"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Java has no output parameters, so the class comes back in an array of one element, which
        // stays null when nothing is found.
        jobjectArray out = env_->NewObjectArray(1, classClass, nullptr);
        jboolean found = env_->CallBooleanMethod(handler, Method(kBeanHandlerLoadClass),
                                                 Java("com.acme.Twin"), Java(c.list), out);
        EXPECT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(found == JNI_TRUE, c.found);
        jobject loaded = env_->GetObjectArrayElement(out, 0);
        EXPECT_EQ(loaded != nullptr, c.found);
        if (loaded != nullptr) {
            // The method names the class of the object it is given. That object is itself a Class,
            // so the answer is not com.acme.Twin.
            EXPECT_EQ(Text(env_->CallObjectMethod(handler, Method(kBeanHandlerClassName), loaded)),
                      "java.lang.Class");
        }
    }
}

TEST_F(JavaSideTest, LastArchiveToDeclareABeanOwnsItsName) {
    // getJarName is static: the owner of a bean name is kept for all handlers together, not for
    // each one.
    jclass infoClass = env_->FindClass("JarInfo");
    jmethodID jarOf =
        env_->GetStaticMethodID(infoClass, "getJarName", "(Ljava/lang/String;)Ljava/lang/String;");
    // Both archives declare com.acme.Twin. After the first pass twin_a.jar owns the name, and
    // opening twin_b.jar takes it over.
    for (const char* archive : {"twin_a.jar", "twin_b.jar"}) {
        jobject handler = NewHandler();
        ASSERT_TRUE(Initialize(handler, TestJar(archive)));
        EXPECT_EQ(Text(env_->CallStaticObjectMethod(infoClass, jarOf, Java("com.acme.Twin"))),
                  TestJar(archive));
    }
}

TEST_F(JavaSideTest, ManifestsReadAsTheJdkReadsThem) {
    // The manifest the jar tool wrote, with its CR LF lines and a continued long name.
    std::string built = Output(
        "python3 -c \"import sys,zipfile; sys.stdout.buffer.write("
        "zipfile.ZipFile('" +
        TestJar("beans.jar") + "').read('META-INF/MANIFEST.MF'))\"");
    // A line that begins with a space continues the one before. The name line of the long bean
    // exceeds the 72 bytes a manifest line may have, so the jar tool has to wrap it; without a
    // wrapped line this input would not test the joining.
    ASSERT_NE(built.find("\r\n "), std::string::npos) << built;
    // The texts cover the three line ends CR LF, LF and CR, several blank lines in a row, and
    // names and values broken over lines. Joining removes exactly one space: "a/B", CR and two
    // spaces before ".class" give "a/B .class", while "Tr" and " ue" give "True".
    const std::string cases[] = {
        built,
        "Manifest-Version: 1.0\r\n\r\nName: com/acme/Cl\r\n ock.class\r\nJava-Bean: True\r\n\r\n",
        "Manifest-Version: 1.0\n\nName: a/B.class\nJava-Bean: True\n\nName: c/D.ser\n"
        "Java-Bean: false\nOther: x\n",
        "Manifest-Version: 1.0\r\rName: a/B\r  .class\rJava-Bean: True\r",
        "Manifest-Version: 1.0\n\n\n\nName: x/Y.class\nJava-Bean: True\n\n",
        "Manifest-Version: 1.0\n\nName: a/Very\n Long\n Name.class\nJava-Bean: Tr\n ue\n",
    };
    jclass probe = env_->FindClass("ManifestProbe");
    // FindClass gives null when the probe class is not on the class path, and no method can be
    // looked up on null.
    ASSERT_NE(probe, nullptr);
    jmethodID own = env_->GetStaticMethodID(probe, "describeOwn", "([B)Ljava/lang/String;");
    jmethodID jdk = env_->GetStaticMethodID(probe, "describeJdk", "([B)Ljava/lang/String;");
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // Handed over as bytes, so that the line ends reach both readers unchanged.
        jbyteArray array = env_->NewByteArray(static_cast<jsize>(bytes.size()));
        env_->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                 reinterpret_cast<const jbyte*>(bytes.data()));
        std::string ours = Text(env_->CallStaticObjectMethod(probe, own, array));
        // If the call threw, it returned null and Text answered without using JNI, so the
        // exception is seen here before the next call into Java.
        ASSERT_FALSE(env_->ExceptionCheck());
        std::string theirs = Text(env_->CallStaticObjectMethod(probe, jdk, array));
        ASSERT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(ours, theirs);
        // Two readers that both found nothing would agree as well, so an empty description is
        // ruled out.
        EXPECT_NE(ours, "{}");
    }
}

}  // namespace
}  // namespace beanlink
