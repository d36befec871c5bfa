#pragma once
// Growable pointer arrays that keep insertion order. PtrList only refers to
// its elements; PtrMgr owns them and deletes them on clear() and destruction.
// Every operation is virtual so derived lists (condition sets, the command
// manager) can refine them. Indices are not range-checked: callers walk
// 0 .. count() - 1. Lists are filled at construction or skin parsing and then
// only read, so growth is linear, 32 entries at a time.

#include <cstdint>

namespace Kovra
{

template <typename T> class PtrList
{
public:
    PtrList() = default;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    virtual ~PtrList() { delete[] mItems; }

    virtual void add(T* item)
    {
        if (mCount == mCapacity) reallocate(mCount + mGrowBy);
        mItems[mCount++] = item;
    }
    virtual void clear() { mCount = 0; }
    virtual T* get(int i) const { return mItems[i]; }
    virtual int count() const { return mCount; }
    virtual void setCount(int n)
    {
        if (n < 0) n = 0;
        if (mCapacity < n) reallocate(n);
        for (int i = mCount; i < n; ++i)
            mItems[i] = nullptr;
        mCount = n;
    }
    virtual void setCount(int n, T* fill)
    {
        setCount(n);
        for (int i = 0; i < mCount; ++i)
            mItems[i] = fill;
    }
    virtual void set(int i, T* item) { mItems[i] = item; }
    virtual bool isEmpty() const { return count() == 0; }
    virtual void assign(const PtrList& other)
    {
        if (&other == this) return;
        if (mCapacity < other.mCount) reallocate(other.mCount);
        for (int i = 0; i < other.mCount; ++i)
            mItems[i] = other.mItems[i];
        mCount = other.mCount;
    }
    virtual void copyFrom(const PtrList& other) { assign(other); }

    int capacity() const { return mCapacity; }

protected:
    void reallocate(int capacity)
    {
        T** items = new T*[capacity];
        for (int i = 0; i < mCount; ++i)
            items[i] = mItems[i];
        delete[] mItems;
        mItems = items;
        mCapacity = capacity;
    }

    T** mItems = nullptr;
    int32_t mCapacity = 0;
    int32_t mCount = 0;
    int32_t mGrowBy = 32;
};

template <typename T> class PtrMgr : public PtrList<T>
{
public:
    PtrMgr() = default;
    ~PtrMgr() override { deleteAll(); }

    void clear() override { deleteAll(); }

private:
    void deleteAll()
    {
        // Reads through the virtual accessors so refinements see the walk.
        const int n = this->count();
        for (int i = 0; i < n; ++i)
        {
            T* item = this->get(i);
            if (item != nullptr) delete item;
        }
        this->mCount = 0;
    }
};

} // namespace Kovra
