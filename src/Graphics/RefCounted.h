#pragma once
// The counting convention of the engine's interface-like objects: AddRef
// returns the new count, Release returns it and deletes the object at zero.
// Objects start with one reference, owned by their creator.

class RefCounted {
public:
    virtual int AddRef() { return ++refCount_; }
    virtual int Release() {
        int n = --refCount_;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

private:
    int refCount_ = 1;
};
