#pragma once
// The program's own container templates: a singly linked list holding values by copy, a forward
// iterator that throws past the end, and a stack built on the list.
//
// Not thread-safe: a list and its iterators are used under their owner's lock.

#include <cstdint>

template <class T>
class ListIterators;

// Singly linked list of T held by value. Pointer instantiations never delete the pointed objects.
// Appending and counting walk the list; the lists of the program are short.
template <class T>
class Lists {
public:
    // Thrown by `Stacks<T>::Top` on an empty stack.
    class EmptyError {
    public:
        virtual ~EmptyError() = default;
    };

    Lists() = default;
    // Deep copy: appends a copy of each element in order.
    Lists(const Lists& other) { AppendAll(other); }
    Lists& operator=(const Lists& other) {
        if (this == &other) {
            return *this;
        }
        RemoveAll();
        AppendAll(other);
        return *this;
    }
    virtual ~Lists() { RemoveAll(); }

    uint32_t Count() const {
        uint32_t count = 0;
        for (const Node* node = m_head; node != nullptr; node = node->next) {
            ++count;
        }
        return count;
    }

    void Append(const T& value) {
        Node* node = new Node{nullptr, value};
        if (m_head == nullptr) {
            m_head = node;
            return;
        }
        Node* tail = m_head;
        while (tail->next != nullptr) {
            tail = tail->next;
        }
        tail->next = node;
    }

    void RemoveAll() {
        while (m_head != nullptr) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
    }

protected:
    struct Node {
        Node* next;
        T value;
    };

    void AppendAll(const Lists& other) {
        for (const Node* node = other.m_head; node != nullptr; node = node->next) {
            Append(node->value);
        }
    }

    Node* m_head = nullptr;

    friend class ListIterators<T>;
};

// Forward iterator over a `Lists<T>`. Loop as: while (!it.AtEnd()) { use it.Current(); it.Next(); }
// Requires: the list outlives the iterator and is not changed while it is walked.
template <class T>
class ListIterators {
public:
    // Thrown by `Next` when the iterator is already at the end.
    class EndOfListError {
    public:
        virtual ~EndOfListError() = default;
    };

    explicit ListIterators(const Lists<T>& list) : m_list(&list), m_current(list.m_head) {}
    virtual ~ListIterators() = default;

    void Reset() { m_current = m_list->m_head; }
    bool AtEnd() const { return m_current == nullptr; }
    // Requires: not AtEnd().
    T* Current() const { return &m_current->value; }
    void Next() {
        if (m_current == nullptr) {
            throw EndOfListError();
        }
        m_current = m_current->next;
    }

private:
    using Node = typename Lists<T>::Node;

    const Lists<T>* m_list;
    Node* m_current;
};

// Stack on a `Lists<T>`: the head of the list is the top.
template <class T>
class Stacks : public Lists<T> {
public:
    // Thrown by `Pop` on an empty stack.
    class EmptyError {
    public:
        virtual ~EmptyError() = default;
    };

    Stacks() = default;
    Stacks(const Stacks& other) = default;
    Stacks& operator=(const Stacks& other) = default;
    ~Stacks() override = default;

    virtual bool IsEmpty() const { return this->m_head == nullptr; }
    virtual uint32_t Count() const { return Lists<T>::Count(); }
    // Throws `Lists<T>::EmptyError` when the stack is empty.
    virtual T* Top() {
        if (this->m_head == nullptr) {
            throw typename Lists<T>::EmptyError();
        }
        return &this->m_head->value;
    }
    virtual void RemoveAll() { Lists<T>::RemoveAll(); }
    // Copies the top value out and removes it; throws `Stacks<T>::EmptyError` when empty.
    virtual void Pop(T& value) {
        if (this->m_head == nullptr) {
            throw EmptyError();
        }
        value = this->m_head->value;
        Unlink();
    }
    // Removes the top value; throws `Stacks<T>::EmptyError` when empty.
    virtual void Pop() {
        if (this->m_head == nullptr) {
            throw EmptyError();
        }
        Unlink();
    }
    virtual void Push(const T& value) {
        this->m_head = new typename Lists<T>::Node{this->m_head, value};
    }

private:
    void Unlink() {
        auto* head = this->m_head;
        this->m_head = head->next;
        delete head;
    }
};
