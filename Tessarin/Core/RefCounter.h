// Intrusive reference counting: objects shared between several owners count
// their holders themselves and are held through CPointer, which deletes the
// object when it gives back the last reference.
#pragma once

#include <atomic>
#include <cstdint>

namespace Tessarin {

// Base of every counted object. The count starts at 0; AddRef and Release are
// interlocked, so holders on different threads cannot both see the last
// reference go. Release never deletes: only a counted pointer does, so an
// object that nobody holds through a CPointer stays owned by its creator.
class CRefCounter {
public:
    CRefCounter() : m_refCount(0) {}
    // A copy is a new object with holders of its own.
    CRefCounter(const CRefCounter&) : m_refCount(0) {}
    CRefCounter& operator=(const CRefCounter&) { return *this; }
    virtual ~CRefCounter() {}

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Returns the count after the decrement.
    int32_t Release() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_refCount;
};

// Smart pointer over a CRefCounter-derived T. Taking an object adds one
// reference before the old object's reference is given back, so assigning an
// object that the old one keeps alive (or the same object) is safe.
template <class T>
class CPointer {
public:
    CPointer() : m_object(nullptr) {}
    CPointer(T* object) : m_object(nullptr) { Assign(object); }
    CPointer(const CPointer& other) : m_object(nullptr) { Assign(other.m_object); }
    virtual ~CPointer() { Release(); }

    CPointer& operator=(T* object) {
        Assign(object);
        return *this;
    }
    CPointer& operator=(const CPointer& other) {
        Assign(other.m_object);
        return *this;
    }

    // Gives back the held reference (deleting the object when it was the
    // last one) and leaves the pointer empty.
    void Release() {
        T* old = m_object;
        m_object = nullptr;
        Drop(old);
    }

    T* Get() const { return m_object; }
    bool IsValid() const { return m_object != nullptr; }
    explicit operator bool() const { return m_object != nullptr; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    void Assign(T* object) {
        if (object == m_object)
            return;
        if (object)
            object->AddRef();
        T* old = m_object;
        m_object = object;
        Drop(old);
    }
    static void Drop(T* object) {
        // The value the decrement returned decides, never a second read.
        if (object && object->Release() == 0)
            delete object;
    }

    T* m_object;
};

}  // namespace Tessarin
