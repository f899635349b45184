#pragma once

// The general word tree: a binary search tree of untyped items behind every in-memory word
// table. The tree stores item pointers in nodes and does nothing with the items itself; a
// derived tree decides what an item is, how two items compare, and what happens when an item
// is found again, added, visited or deleted (callbacks that by default call the tree's own
// virtual methods). The tree keeps itself balanced (AVL), so keys that arrive sorted neither
// make adding quadratic nor make a walk fail.

#include "platform/system/globals.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A node of the tree. `this_` is the item ("this" in the design).
struct anything
{
    void *this_ = nullptr;
    anything *left = nullptr;
    anything *right = nullptr;
    std::int32_t height = 1; // for balancing
};
using anything_ptr = anything *;

using TDo_Something = std::function<void(anything_ptr &)>;
using TFilterItOut = std::function<bool(anything_ptr &)>;
// Compares two items: negative, 0 or positive.
using TCompare2FunctOfObject = std::function<int(const void *, const void *)>;
using TTreeArrayOfPointer = std::vector<void *>;
using Tarray_of_anything_ptr = std::vector<anything_ptr>;

// Zero-ended key strings as the word trees keep them: a copy the caller frees with the
// matching delete routine.
using TNewFunct = void *(*)(const void *text);
using TDeleteFunct = void (*)(void *text);
void *MyNewPChar(const void *text); // UTF-16
void DeletePChar(void *text);
void *MyNewPAnsichar(const void *text); // 8-bit
void DeletePAnsichar(void *text);

class TBase_Tree
{
public:
    // compare: the key comparison; without one every item compares equal, so the tree keeps
    // a single node and every later item is "found".
    explicit TBase_Tree(void *owner = nullptr, TCompare2FunctOfObject compare = {});
    // Frees the nodes. The items belong to the derived tree: a tree whose items need freeing
    // calls Clear() in its own destructor (a base destructor cannot reach the derived
    // Do_Deleting).
    virtual ~TBase_Tree();
    TBase_Tree(const TBase_Tree &) = delete;
    TBase_Tree &operator=(const TBase_Tree &) = delete;

    // Virtual operations, in slot order.
    virtual void ConvertTreeToUnicode();
    virtual void SetTreeInUnicode(bool value);
    virtual int ApproxCompare(const void *a, const void *b);
    virtual bool IsASeed(const void *item);
    virtual void ReplaceWithUnicode(anything_ptr &item);
    virtual void Do_Found_Match(anything_ptr &item);
    virtual void Do_Added_One(anything_ptr &item);
    virtual void Do_In_Order(anything_ptr &item);
    virtual void Do_Deleting(anything_ptr &item);

    // Adds item from the root: true when a node was added. When an equal key is in the tree,
    // DoFoundMatchFunction gets the existing node and the result is false (the caller keeps
    // and frees its item).
    bool Add_One(void *item);
    // The same; the new node, or null when the key was found.
    anything_ptr Add_OnePtr(void *item);
    // Adds after a WhereIs of the same item; in a balanced tree the same as Add_One.
    bool Add_One_To_Nearest(void *item);
    // The node whose key equals item's, or null. Remembers the last node visited.
    anything_ptr WhereIs(const void *item);
    // The same descent with ApproxCompare.
    anything_ptr WhereIsApproxMatch(const void *item);

    // In-order walk calling callback (DoInOrderFunction for the form without argument) for
    // every node. Yields every few milliseconds.
    void Traverse();
    void Traverse(const TDo_Something &callback);
    // Calls DoInOrderFunction for each non-null element, in array order.
    void TraverseArray(const TTreeArrayOfPointer &items);
    void TraverseArray(const Tarray_of_anything_ptr &nodes);
    // Collects the items in key order into BuiltArray, leaving out those filter answers true
    // for and the seeds; then, when callback is given, it becomes DoInOrderFunction and visits
    // them. The number collected.
    std::int64_t BuildPtrArray(const TFilterItOut &filter = {}, const TDo_Something &callback = {});
    // Sorts BuiltArray with the tree's comparison; the second form makes compare the tree's
    // comparison first (it stays so).
    void SortBuiltArray();
    void SortBuiltArray(const TCompare2FunctOfObject &compare);
    // Visits every item in the order of compare (which becomes the tree's comparison).
    void TraverseReordering(const TCompare2FunctOfObject &compare, const TDo_Something &callback);
    // Feeds every node of source to callback (which stays source's DoInOrderFunction).
    void CopyFrom(TBase_Tree &source, bool clearFirst, const TDo_Something &callback,
                  bool clearSourceAfter);
    // Calls DoDeletingFunction for every node, then empties the tree.
    void Clear();

    // Seed keys: a seed character followed by "_£". GetASeedA encodes the key in codePage.
    static QByteArray GetASeedA(int index, int codePage = 1252);
    static QString GetASeedW(int index, std::uint32_t lcid);
    static constexpr int SeedCount = 19;

    void Do_Nowt(anything_ptr &) {}

    // Properties.
    const TTreeArrayOfPointer &BuiltArray() const { return fBuiltPtrArray; }
    bool TreeInUnicode() const { return fTreeInUnicode; }
    bool TreeModified() const { return fTreeModified; }
    anything_ptr Root() const { return froot; }
    std::int64_t Count() const { return counter; }
    void *Owner() const { return fOwner; }
    const TCompare2FunctOfObject &TreeCompareFunctionOfObj() const { return fCompareFunctOfObject; }
    void SetTreeCompareFunctionOfObj(TCompare2FunctOfObject compare);

    TFilterItOut FilteredOut;
    TDo_Something DoFoundMatchFunction;
    TDo_Something DoInOrderFunction;
    TDo_Something DoAddedOneFunction;
    TDo_Something DoDeletingFunction;

protected:
    void yieldSometimes();

    TTreeArrayOfPointer fBuiltPtrArray;
    TTreeArrayOfPointer fReorderPtrArray;
    bool fTreeInUnicode = false;
    std::int64_t built_len = 0;
    bool fTreeModified = false;
    TCompare2FunctOfObject fCompareFunctOfObject;
    anything_ptr froot = nullptr;
    bool already_converted_to_Unicode = false;
    anything_ptr nearest_find = nullptr;
    std::int64_t counter = 0;
    std::int64_t going = 0;
    anything current;

private:
    template <typename Visit> void walk(Visit &&visit);
    void deleteAll(bool callBack);

    void *fOwner;
    ThrottledYield m_yield;
    std::uint32_t m_tick = 0;
};

// The word tree of the tools: keys are 8-bit or UTF-16 strings, compared by CompareItems.
// Setting TreeInUnicode (after creation) installs CompareItems as the comparison and the
// string routines of that width in newfunct / deletefunct.
class TLXGeneralTree : public TBase_Tree
{
public:
    explicit TLXGeneralTree(void *owner = nullptr, TCompare2FunctOfObject compare = {});

    void SetTreeInUnicode(bool value) override;
    virtual int CompareItems(const void *a, const void *b);
    virtual void Seed_Tree();

    TDeleteFunct deletefunct = DeletePAnsichar;
    TNewFunct newfunct = MyNewPAnsichar;
};
