#pragma once
// The root of the class library's object model: CObject with run-time class information.
//
// A class declares DECLARE_DYNAMIC (type test), DECLARE_DYNCREATE (also created by class, e.g.
// views and frames made by a document template) or DECLARE_SERIAL (also stored by an archive)
// in its body and the matching IMPLEMENT_* in one source file. Every implemented class is
// registered by name when the program starts, so an archive can find a class by the name it
// stored and code can create a window by the name of its class.
//
// Thread-safety: run-time class data is immutable after static initialisation; lookups by
// name may run on any thread.

#include <cstddef>

#include "platform/win32/win_defs.h"

class CObject;
class CArchive;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // Schema number of DECLARE_SERIAL classes; 0xFFFF for classes that cannot be stored.
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    // Null for CObject. A function, so that registration does not depend on the order in
    // which source files initialise their statics.
    CRuntimeClass* (*m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;

    CRuntimeClass* GetBaseClass() const {
        return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr;
    }
    // A new object of the class; null when the class was not declared DYNCREATE or SERIAL.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of this name (exact, case-sensitive), or null.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

// Links a class into the list of registered classes (used by IMPLEMENT_*).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    // Stores or loads the object's data; the default stores nothing.
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    static CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)       \
public:                                   \
    static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)            \
    CRuntimeClass* class_name::GetThisClass() {                                                 \
        static CRuntimeClass rc = {#class_name, static_cast<int>(sizeof(class_name)), wSchema,  \
                                   pfnNew,      &base_class_name::GetThisClass,       nullptr}; \
        return &rc;                                                                             \
    }                                                                                           \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                        \
        return class_name::GetThisClass();                                                      \
    }                                                                                           \
    static const AFX_CLASSINIT _corvane_init_##class_name(class_name::GetThisClass());

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() {                \
        return new class_name;                           \
    }                                                    \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject)

// The archive's ReadObject checks the class of what it reads against the requested one.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                    \
    CObject* class_name::CreateObject() {                                         \
        return new class_name;                                                    \
    }                                                                             \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema,          \
                                   &class_name::CreateObject)                     \
    CArchive& operator>>(CArchive& ar, class_name*& pOb) {                        \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name))); \
        return ar;                                                                \
    }

// The object as the class when it is one (or derives from it), else null.
template <typename T>
T* AfxDynamicDownCast(CObject* pObject) {
    if (pObject != nullptr && pObject->IsKindOf(T::GetThisClass()))
        return static_cast<T*>(pObject);
    return nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) (AfxDynamicDownCast<class_name>(object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// Debug-build checks of the class library compile to nothing (the release behaviour).
#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef ASSERT_KINDOF
#define ASSERT_KINDOF(class_name, object) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#ifndef TRACE0
#define TRACE0(s) ((void)0)
#endif
