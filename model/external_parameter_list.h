#pragma once
// The doubly linked lists that carry the parameters of a library call: the library-call action
// keeps its parameters in one, and the engine's library-call generator builds its own list of
// evaluated parameters with the same templates.
//
// TDListImp<T> holds nodes of T (normally a pointer type) and never deletes the data;
// TIListImp<T> holds T* and, when its owns flag is set, its nodes delete their data. Nodes are
// made on Add and deleted through their virtual destructor.
//
// Not thread-safe: a list is used by one thread at a time.

#include <cstdint>
#include <new>

#include "foundation/strings.h"
#include "foundation/text.h"

// One parameter of a library call: its name and its value.
struct TNTExternalParameter {
    CText name;
    CText value;

    TNTExternalParameter() = default;
    TNTExternalParameter(const CText& parameterName, const CText& parameterValue)
        : name(parameterName), value(parameterValue) {}
    TNTExternalParameter(const TNTExternalParameter& other) = default;
    TNTExternalParameter& operator=(const TNTExternalParameter& other) = default;
    ~TNTExternalParameter() = default;
};

template <class T>
class TDNode {
public:
    TDNode(T nodeData, const char* nodeKey)
        : key(nodeKey != nullptr ? nodeKey : ""), data(nodeData) {}
    TDNode(const TDNode&) = delete;
    TDNode& operator=(const TDNode&) = delete;
    // Frees the key; the data is not the node's.
    virtual ~TDNode() { key.Release(); }

    // Takes the data out; the node no longer refers to it.
    T TakeData() {
        T taken = data;
        data = T();
        return taken;
    }

    TDNode* next = nullptr;
    TDNode* previous = nullptr;
    TIString key;
    T data;
};

template <class T>
class TDListImp {
public:
    TDListImp() = default;
    TDListImp(const TDListImp&) = delete;
    TDListImp& operator=(const TDListImp&) = delete;
    // Removes every node.
    virtual ~TDListImp() { Truncate(0); }

    // Makes a node for the data and inserts it before the node at index (after the tail when
    // index is at or past the count). 0, or -1 when no node could be made (nothing changes).
    virtual int32_t Add(T data, uint32_t index, const char* key) {
        TDNode<T>* node = new (std::nothrow) TDNode<T>(data, key);
        if (node == nullptr)
            return -1;
        return InsertNode(node, index);
    }
    // Takes the data out of the node at index and removes the node; a default T when index is
    // not below the count.
    virtual T Detach(uint32_t index) {
        TDNode<T>* node = NodeAt(index);
        if (node == nullptr)
            return T();
        T data = node->TakeData();
        RemoveNode(node);
        return data;
    }

    int32_t InsertNode(TDNode<T>* node, uint32_t index) {
        if (head_ == nullptr) {
            node->next = nullptr;
            node->previous = nullptr;
            head_ = tail_ = node;
        } else if (index >= count_) {
            node->previous = tail_;
            node->next = nullptr;
            tail_->next = node;
            tail_ = node;
        } else {
            TDNode<T>* before = NodeAt(index);
            node->next = before;
            node->previous = before->previous;
            if (before->previous != nullptr) {
                before->previous->next = node;
            } else {
                head_ = node;
            }
            before->previous = node;
        }
        ++count_;
        cursor_ = node;
        return 0;
    }
    // The node at index (the cursor moves there), or null when index is not below the count.
    TDNode<T>* NodeAt(uint32_t index) {
        if (index >= count_)
            return nullptr;
        cursor_ = head_;
        for (uint32_t i = 0; i < index; ++i)
            cursor_ = cursor_->next;
        return cursor_;
    }
    // The data of NodeAt, or a default T.
    T At(uint32_t index) {
        TDNode<T>* node = NodeAt(index);
        return node != nullptr ? node->data : T();
    }
    // Unlinks and deletes the node (which must be this list's); the cursor goes to the head.
    void RemoveNode(TDNode<T>* node) {
        if (node->previous != nullptr) {
            node->previous->next = node->next;
        } else {
            head_ = node->next;
        }
        if (node->next != nullptr) {
            node->next->previous = node->previous;
        } else {
            tail_ = node->previous;
        }
        cursor_ = head_;
        delete node;
        --count_;
    }
    // Removes the last node while the count exceeds n; returns the count.
    uint32_t Truncate(uint32_t n) {
        while (count_ > n)
            RemoveNode(tail_);
        return count_;
    }

    uint32_t GetCount() const { return count_; }
    TDNode<T>* Head() const { return head_; }
    TDNode<T>* Tail() const { return tail_; }

protected:
    TDNode<T>* head_ = nullptr;
    TDNode<T>* tail_ = nullptr;
    uint32_t count_ = 0;
    TDNode<T>* cursor_ = nullptr;
};

template <class T>
class TINode : public TDNode<T*> {
public:
    TINode(T* nodeData, const char* nodeKey, int32_t ownsData)
        : TDNode<T*>(nodeData, nodeKey), owns(ownsData) {}
    ~TINode() override {
        if (owns != 0 && this->data != nullptr)
            delete this->data;
    }

    int32_t owns;
};

template <class T>
class TIListImp : public TDListImp<T*> {
public:
    explicit TIListImp(int32_t ownsData = 1) : owns(ownsData) {}
    // The nodes delete their data when the list owns it.
    ~TIListImp() override { this->Truncate(0); }

    int32_t Add(T* data, uint32_t index, const char* key) override {
        TINode<T>* node = new (std::nothrow) TINode<T>(data, key, owns);
        if (node == nullptr)
            return -1;
        return this->InsertNode(node, index);
    }
    // Appends at the end without a key.
    int32_t Append(T* data) { return Add(data, this->count_, nullptr); }
    // Detach, and delete the data when the list owns it.
    virtual void Remove(uint32_t index) {
        T* data = this->Detach(index);
        if (owns != 0)
            delete data;
    }

    int32_t owns;
};
