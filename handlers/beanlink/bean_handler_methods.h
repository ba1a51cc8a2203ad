#pragma once
// The methods of the Java class BeanHandler that the native side calls, by name and JNI
// descriptor. The position in the table is how the plug-in's code refers to each.

namespace beanlink {

struct JavaMethodName {
    const char* name;
    const char* signature;
};

enum BeanHandlerMethod {
    kBeanHandlerInit,
    kBeanHandlerInitialize,
    kBeanHandlerGetJarPath,
    kBeanHandlerSetJarPath,
    kBeanHandlerGetBeanCount,
    kBeanHandlerGetBeanName,
    kBeanHandlerGetBeanIndex,
    kBeanHandlerGetPropertyCount,
    kBeanHandlerGetPropertyInfo,
    kBeanHandlerGetMethodCount,
    kBeanHandlerGetMethodInfo,
    kBeanHandlerGetParameterCount,
    kBeanHandlerGetParameterInfo,
    kBeanHandlerLoadClass,
    kBeanHandlerClassName,
    kBeanHandlerMethodCount
};

// The Java class, in the default package.
inline constexpr char kBeanHandlerClass[] = "BeanHandler";

inline constexpr JavaMethodName kBeanHandlerMethods[kBeanHandlerMethodCount] = {
    {"<init>", "()V"},
    {"Initialize", "(Ljava/lang/String;)Z"},
    {"getJarPath", "()Ljava/lang/String;"},
    {"setJarPath", "(Ljava/lang/String;)V"},
    {"getBeanCount", "()I"},
    {"getBeanName", "(I)Ljava/lang/String;"},
    {"getBeanIndex", "(Ljava/lang/String;)I"},
    {"getPropertyCount", "(I)I"},
    {"getPropertyInfo", "(II[Ljava/lang/String;[Ljava/lang/String;[I)I"},
    {"getMethodCount", "(I)I"},
    {"getMethodInfo", "(II[Ljava/lang/String;[Ljava/lang/String;[I)I"},
    {"getParameterCount", "(II)I"},
    {"getParameterInfo", "(III[Ljava/lang/String;[Ljava/lang/String;)I"},
    {"loadClass", "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/Class;)Z"},
    {"className", "(Ljava/lang/Object;)Ljava/lang/String;"},
};

}  // namespace beanlink
