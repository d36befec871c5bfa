/*
 * Tests the pointer lists and the named base object. The main contrast is ownership: PtrList
 * forgets its pointers, while PtrMgr deletes what it holds, which a counter raised in a destructor
 * makes visible. The name tests cover the length limit and the difference between equal text and
 * the same type tag.
 */
#include "framework/KIdBase.h"
#include "framework/PtrList.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kovra;

namespace
{
struct Counted
{
    explicit Counted(int* deaths) : mDeaths(deaths) {}
    virtual ~Counted() { ++*mDeaths; }
    int* mDeaths;
};
} // namespace

TEST(PtrList, GrowsBy32AndKeepsOrder)
{
    PtrList<int> list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.capacity(), 0);
    int values[40];
    // The first 32 pointers fill one step of capacity; the 33rd forces the growth to 64, which
    // must keep the earlier entries.
    for (int i = 0; i < 33; ++i)
        list.add(&values[i]);
    EXPECT_EQ(list.capacity(), 64);
    ASSERT_EQ(list.count(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(list.get(i), &values[i]);
}

TEST(PtrList, SetCountWithFillAndSelfAssign)
{
    int a = 0;
    PtrList<int> list;
    list.setCount(5, &a);
    ASSERT_EQ(list.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.get(i), &a);

    // Assigning a list to itself must not clear it before copying.
    list.assign(list);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.get(4), &a);

    PtrList<int> other;
    other.assign(list);
    EXPECT_EQ(other.count(), 5);
    EXPECT_EQ(other.get(0), &a);
}

TEST(PtrList, ClearForgetsButMgrDeletes)
{
    int deaths = 0;
    // Lives on the stack, so a list that deleted it would be in error.
    Counted keep(&deaths);
    {
        PtrList<Counted> refs;
        refs.add(&keep);
        refs.clear();
        EXPECT_EQ(refs.count(), 0);
    }
    EXPECT_EQ(deaths, 0);

    PtrMgr<Counted> owned;
    owned.add(new Counted(&deaths));
    // A null entry is allowed and skipped on deletion: three entries, two deaths.
    owned.add(nullptr);
    owned.add(new Counted(&deaths));
    owned.clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(owned.isEmpty());
    {
        PtrMgr<Counted> scoped;
        scoped.add(new Counted(&deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST(KIdBase, NamesAreBoundedAndCaseSensitive)
{
    const std::string forty(40, 'x');
    KIdBase obj;
    obj.setName(forty.c_str());
    EXPECT_EQ(std::string(obj.getName()), std::string(35, 'x'));
    // The 40-character name still matches although 35 were stored, so the comparison stops at the
    // same limit.
    EXPECT_TRUE(obj.isName(forty.c_str()));

    KIdBase minFreq("MinFreq");
    EXPECT_TRUE(minFreq.isName("MinFreq"));
    EXPECT_FALSE(minFreq.isName("minfreq"));
}

TEST(KIdBase, TypeIsTagIdentity)
{
    // A separate array has its own address; isType compares addresses, not characters.
    static const char otherTag[] = "KIdBase";
    KIdBase obj("A");
    EXPECT_TRUE(obj.isType(KIdBase::kTypeName));
    EXPECT_FALSE(obj.isType(otherTag)); // same text, different tag
    EXPECT_TRUE(obj.isNameAndType("A", KIdBase::kTypeName));
    EXPECT_FALSE(obj.isNameAndType("B", KIdBase::kTypeName));
}
