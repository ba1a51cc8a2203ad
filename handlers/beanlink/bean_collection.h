#pragma once
// Walking a bean object that has an iterator() method (every java.util collection) element by
// element. The enumerator borrows the bean's object from its handler and owns the iterator.
//
// Thread-safety: used by its handler's thread only.

#include <jni.h>

#include <cstdint>
#include <vector>

#include "metaobj/wide_string.h"

class CMetaObjectBeanHandler;

namespace beanlink {

class JCollection {
public:
    JCollection() = default;
    JCollection(const JCollection&) = delete;
    JCollection& operator=(const JCollection&) = delete;
    virtual ~JCollection();

    // Keeps the three when object and environment are both given.
    void Attach(jobject object, JNIEnv* env, CMetaObjectBeanHandler* handler);
    // The object's class has iterator(); the answer is kept once true.
    bool IsCollection();
    // A fresh iterator of the object; false when none can be had.
    bool Reset();

    struct Fetched {
        std::vector<jobject> objects;  // global references, the caller's
        std::vector<CWideString> classNames;
        // A Java exception or a missing element ended the rounds before the collection's end.
        bool broken = false;
    };
    // Up to `count` elements; false when the iterator's methods or a BeanHandler cannot be had.
    bool FetchNext(uint32_t count, Fetched& fetched);
    // Passes over up to `count` elements; true.
    bool Skip(uint32_t count);
    // The collection's size(); 0 when it cannot be called.
    int32_t Count();

private:
    void ReleaseIterator();

    jobject m_object = nullptr;
    jobject m_iterator = nullptr;
    JNIEnv* m_env = nullptr;
    CMetaObjectBeanHandler* m_handler = nullptr;
    bool m_hasIterator = false;
};

}  // namespace beanlink
