/*
 * Untyped items are added, looked up, visited and freed through height-balanced nodes. Adding and
 * searching descend from froot by the sign of fCompareFunctOfObject, and an insertion then repairs
 * balance along the links it followed. Traversals, array building, reordering and clearing share
 * one in-order walk and hand nodes to replaceable callbacks; some operations install theirs as
 * DoInOrderFunction, where it stays. In TLXGeneralTree, SetTreeInUnicode belongs before the first
 * item, because it installs the comparison that decides where items go.
 */
#include "model/general_trees.h"

#include "platform/text/codepages.h"

#include <algorithm>
#include <cstring>

namespace {

int height(const anything *n)
{
    return n ? n->height : 0;
}

void update(anything *n)
{
    n->height = 1 + std::max(height(n->left), height(n->right));
}

// Returns the new top of the subtree, which the caller must store in the link that held n. n is
// updated before l because n is now l's child and l's height depends on it.
anything *rotateRight(anything *n)
{
    anything *l = n->left;
    n->left = l->right;
    l->right = n;
    update(n);
    update(l);
    return l;
}

anything *rotateLeft(anything *n)
{
    anything *r = n->right;
    n->right = r->left;
    r->left = n;
    update(n);
    update(r);
    return r;
}

// Expects both subtrees to be balanced already with correct heights, which holds when insertion
// works from the bottom up. Adding 3, 1, 2 gives node 3 a balance of 2 - 0 = 2; its left child
// leans right, so 1 is rotated left first, then 3 right, leaving 2 on top.
anything *rebalance(anything *n)
{
    update(n);
    const int balance = height(n->left) - height(n->right);
    if (balance > 1) {
        if (height(n->left->left) < height(n->left->right))
            n->left = rotateLeft(n->left);
        return rotateRight(n);
    }
    if (balance < -1) {
        if (height(n->right->right) < height(n->right->left))
            n->right = rotateRight(n->right);
        return rotateLeft(n);
    }
    return n;
}

// Seed characters: the Latin table (all 19 indices) and, for indices 0 to 6, the tables of
// languages with other scripts, by primary language.
constexpr char16_t kLatinSeeds[19] = {0x4D, 0x46, 0x53, 0x43, 0x55, 0xC0, 0x7D, 0x50, 0xE0, 0x4A,
                                      0x54, 0x6D, 0x66, 0x73, 0x63, 0x75, 0x70, 0x6A, 0x74};

struct ScriptSeeds
{
    // A row serves two language numbers; a row for one language repeats its number so that both
    // comparisons stay valid.
    std::uint32_t languages[2];
    char16_t seeds[7];
};

constexpr ScriptSeeds kScriptSeeds[] = {
    {{1, 41}, {0x0643, 0x0621, 0x0669, 0x068E, 0x06AE, 0x06FC, 0x06CB}},
    {{4, 4}, {0xF9D0, 0xD43F, 0x99FF, 0x86E0, 0x7C60, 0x63E0, 0x4EE0}},
    {{8, 8}, {0x03B4, 0x038A, 0x03DA, 0x03F3, 0x03A5, 0x039B, 0x03EB}},
    {{13, 13}, {0x05D7, 0x05E7, 0x05DB, 0x05F2, 0x0598, 0x05B8, 0x05F4}},
    {{17, 17}, {0x3050, 0x3090, 0x30D0, 0x30A0, 0x30FF, 0x72C0, 0xC3A0}},
    {{18, 18}, {0x1148, 0x0472, 0x1158, 0x1168, 0x1178, 0xB13F, 0xC7FF}},
    {{25, 34}, {0x0485, 0x04A5, 0x04D5, 0x04E5, 0x04F5, 0x04F4, 0x04A5}},
    {{30, 30}, {0x0E25, 0x0E46, 0x0E56, 0x0E08, 0x0E01, 0x0E5A, 0x0E0C}},
    {{42, 42}, {0x3050, 0x1138, 0x30D0, 0x1168, 0xB13F, 0xC3A0, 0xC7FF}},
};

const QString kSeedTail = QString::fromUtf16(u"_\u00A3");

} // namespace

// Null input gives an empty, terminated string, never a null result. The length guard also keeps
// memcpy from being handed a null source.
void *MyNewPChar(const void *text)
{
    const auto *s = static_cast<const char16_t *>(text);
    std::size_t n = 0;
    while (s && s[n])
        ++n;
    auto *copy = new char16_t[n + 1];
    if (n)
        std::memcpy(copy, s, n * sizeof(char16_t));
    copy[n] = 0;
    return copy;
}

void DeletePChar(void *text)
{
    delete[] static_cast<char16_t *>(text);
}

void *MyNewPAnsichar(const void *text)
{
    const auto *s = static_cast<const char *>(text);
    const std::size_t n = s ? std::strlen(s) : 0;
    auto *copy = new char[n + 1];
    if (n)
        std::memcpy(copy, s, n);
    copy[n] = 0;
    return copy;
}

void DeletePAnsichar(void *text)
{
    delete[] static_cast<char *>(text);
}

TBase_Tree::TBase_Tree(void *owner, TCompare2FunctOfObject compare) : fOwner(owner)
{
    // The comparison is never left empty, so the descents and sorts call it without a check.
    fCompareFunctOfObject =
        compare ? std::move(compare)
                : TCompare2FunctOfObject([](const void *, const void *) { return 0; });
    // The callbacks call the virtual operations at call time, so a derived tree's overrides
    // take effect once it is constructed.
    DoFoundMatchFunction = [this](anything_ptr &n) { Do_Found_Match(n); };
    DoInOrderFunction = [this](anything_ptr &n) { Do_In_Order(n); };
    DoAddedOneFunction = [this](anything_ptr &n) { Do_Added_One(n); };
    DoDeletingFunction = [this](anything_ptr &n) { Do_Deleting(n); };
}

TBase_Tree::~TBase_Tree()
{
    deleteAll(false);
}

void TBase_Tree::ConvertTreeToUnicode()
{
    if (already_converted_to_Unicode)
        return;
    // Set before the walk because SetTreeInUnicode(true) below finds fTreeInUnicode still false
    // and calls back here; the flag ends that recursion.
    already_converted_to_Unicode = true;
    Traverse([this](anything_ptr &n) { ReplaceWithUnicode(n); });
    SetTreeInUnicode(true);
}

void TBase_Tree::SetTreeInUnicode(bool value)
{
    if (!fTreeInUnicode && counter > 0)
        ConvertTreeToUnicode();
    fTreeInUnicode = value;
}

// With this default every node matches, so WhereIsApproxMatch returns the root of a non-empty
// tree.
int TBase_Tree::ApproxCompare(const void *, const void *)
{
    return 0;
}

bool TBase_Tree::IsASeed(const void *)
{
    return false;
}

void TBase_Tree::ReplaceWithUnicode(anything_ptr &) {}
void TBase_Tree::Do_Found_Match(anything_ptr &) {}
void TBase_Tree::Do_Added_One(anything_ptr &) {}
void TBase_Tree::Do_In_Order(anything_ptr &) {}
void TBase_Tree::Do_Deleting(anything_ptr &) {}

// An empty function is ignored and the old comparison stays. Existing nodes are not moved, so
// searching or adding in a filled tree needs a comparison that agrees with the order it was built
// in.
void TBase_Tree::SetTreeCompareFunctionOfObj(TCompare2FunctOfObject compare)
{
    if (compare)
        fCompareFunctOfObject = std::move(compare);
}

// Calls m_yield on every 1024th tick; the tick count is shared by searches, additions and walks.
void TBase_Tree::yieldSometimes()
{
    if ((++m_tick & 1023) == 0)
        m_yield();
}

anything_ptr TBase_Tree::Add_OnePtr(void *item)
{
    yieldSometimes();
    // The links walked from the root, to rebalance on the way back up.
    anything **path[128];
    int depth = 0;
    anything **link = &froot;
    while (*link) {
        const int c = fCompareFunctOfObject(item, (*link)->this_);
        if (c == 0) {
            anything_ptr found = *link;
            DoFoundMatchFunction(found);
            return nullptr;
        }
        // The height of an AVL tree is at most about 1.44 times log2 of its node count, so 128
        // entries outlast any tree that fits in memory.
        path[depth++] = link;
        link = c < 0 ? &(*link)->left : &(*link)->right;
    }
    auto *node = new anything;
    node->this_ = item;
    anything_ptr added = node;
    // Runs before the node is linked and counted. The callback must not change this tree, since
    // link and path point into its existing nodes.
    DoAddedOneFunction(added);
    *link = node;
    while (depth > 0) {
        anything **up = path[--depth];
        *up = rebalance(*up);
    }
    ++counter;
    fTreeModified = true;
    return node;
}

bool TBase_Tree::Add_One(void *item)
{
    return Add_OnePtr(item) != nullptr;
}

bool TBase_Tree::Add_One_To_Nearest(void *item)
{
    return Add_One(item);
}

anything_ptr TBase_Tree::WhereIs(const void *item)
{
    yieldSometimes();
    anything_ptr n = froot;
    while (n) {
        // After a miss this is the would-be parent of the item; an empty tree leaves the earlier
        // value.
        nearest_find = n;
        const int c = fCompareFunctOfObject(item, n->this_);
        if (c == 0)
            return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

anything_ptr TBase_Tree::WhereIsApproxMatch(const void *item)
{
    anything_ptr n = froot;
    while (n) {
        const int c = ApproxCompare(item, n->this_);
        if (c == 0)
            return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

template <typename Visit> void TBase_Tree::walk(Visit &&visit)
{
    // Explicit stack: the tree is balanced, so it stays shallow.
    std::vector<anything_ptr> stack;
    stack.reserve(64);
    anything_ptr n = froot;
    while (n || !stack.empty()) {
        while (n) {
            stack.push_back(n);
            n = n->left;
        }
        n = stack.back();
        stack.pop_back();
        anything_ptr visited = n;
        // The right link is read before the visit, so the walk no longer needs the visited node
        // itself afterwards.
        n = n->right;
        yieldSometimes();
        visit(visited);
    }
}

void TBase_Tree::Traverse()
{
    Traverse(DoInOrderFunction);
}

void TBase_Tree::Traverse(const TDo_Something &callback)
{
    // Cleared at the start, so an addition made after this point shows up as a modification again.
    fTreeModified = false;
    if (!froot)
        return;
    going = 0;
    walk([&](anything_ptr &node) {
        ++going;
        if (callback)
            callback(node);
    });
}

void TBase_Tree::TraverseArray(const TTreeArrayOfPointer &items)
{
    going = 0;
    for (void *item : items) {
        ++going;
        if (!item)
            continue;
        // A temporary node gives the callback its usual argument. It has no children and dies
        // after the call, so the callback may keep the item but not the node pointer.
        anything record;
        record.this_ = item;
        anything_ptr p = &record;
        yieldSometimes();
        if (DoInOrderFunction)
            DoInOrderFunction(p);
    }
}

void TBase_Tree::TraverseArray(const Tarray_of_anything_ptr &nodes)
{
    going = 0;
    for (anything_ptr node : nodes) {
        ++going;
        if (!node)
            continue;
        yieldSometimes();
        if (DoInOrderFunction)
            DoInOrderFunction(node);
    }
}

std::int64_t TBase_Tree::BuildPtrArray(const TFilterItOut &filter, const TDo_Something &callback)
{
    built_len = 0;
    // Sized for the largest possible result and trimmed after the walk: with 5 nodes, one filtered
    // out and one seed, built_len ends at 3.
    fBuiltPtrArray.assign(std::size_t(counter), nullptr);
    FilteredOut = filter;
    walk([&](anything_ptr &node) {
        if (FilteredOut && FilteredOut(node))
            return;
        if (IsASeed(node->this_))
            return;
        fBuiltPtrArray[std::size_t(built_len++)] = node->this_;
    });
    fBuiltPtrArray.resize(std::size_t(built_len));
    if (callback) {
        DoInOrderFunction = callback;
        TraverseArray(fBuiltPtrArray);
    }
    return built_len;
}

void TBase_Tree::SortBuiltArray()
{
    if (fBuiltPtrArray.size() > 1)
        std::stable_sort(
            fBuiltPtrArray.begin(), fBuiltPtrArray.end(),
            [this](const void *a, const void *b) { return fCompareFunctOfObject(a, b) < 0; });
}

void TBase_Tree::SortBuiltArray(const TCompare2FunctOfObject &compare)
{
    SetTreeCompareFunctionOfObj(compare);
    SortBuiltArray();
}

// Only the array of items is sorted; the nodes keep their places. The comparison is replaced
// before the sort because the sort reads it from the tree.
void TBase_Tree::TraverseReordering(const TCompare2FunctOfObject &compare,
                                    const TDo_Something &callback)
{
    fReorderPtrArray.assign(std::size_t(counter), nullptr);
    SetTreeCompareFunctionOfObj(compare);
    going = 0;
    walk([&](anything_ptr &node) {
        ++going;
        current = *node;
        fReorderPtrArray[std::size_t(going - 1)] = node->this_;
    });
    if (fReorderPtrArray.size() > 1)
        std::stable_sort(
            fReorderPtrArray.begin(), fReorderPtrArray.end(),
            [this](const void *a, const void *b) { return fCompareFunctOfObject(a, b) < 0; });
    DoInOrderFunction = callback;
    TraverseArray(fReorderPtrArray);
}

// Adds nothing itself: callback has to put the items into this tree. Clearing source afterwards
// runs its deleting callback, so items it frees must have been copied, not shared.
void TBase_Tree::CopyFrom(TBase_Tree &source, bool clearFirst, const TDo_Something &callback,
                          bool clearSourceAfter)
{
    if (clearFirst)
        Clear();
    source.DoInOrderFunction = callback;
    source.Traverse();
    if (clearSourceAfter)
        source.Clear();
}

// Nodes are gathered first, so no link is read once freeing starts. froot and counter still hold
// their old values here, so a deleting callback must not search or walk the tree.
void TBase_Tree::deleteAll(bool callBack)
{
    std::vector<anything_ptr> nodes;
    nodes.reserve(std::size_t(counter));
    going = counter;
    walk([&](anything_ptr &node) { nodes.push_back(node); });
    for (anything_ptr node : nodes) {
        if (callBack && DoDeletingFunction)
            DoDeletingFunction(node);
        --going;
        delete node;
    }
    fReorderPtrArray.clear();
}

void TBase_Tree::Clear()
{
    fTreeModified = true;
    deleteAll(true);
    // The array holds item pointers that the deleting callback may just have freed.
    fBuiltPtrArray.clear();
    built_len = 0;
    counter = 0;
    froot = nullptr;
    nearest_find = nullptr;
}

// Takes the Latin seed whatever the code page; an index outside 0 to 18 gives an empty array.
QByteArray TBase_Tree::GetASeedA(int index, int codePage)
{
    if (index < 0 || index >= SeedCount)
        return {};
    const QString key = QChar(kLatinSeeds[index]) + kSeedTail;
    return lx::text::EncodeCodePage(key, codePage);
}

QString TBase_Tree::GetASeedW(int index, std::uint32_t lcid)
{
    if (index < 0 || index >= SeedCount)
        return {};
    char16_t seed = kLatinSeeds[index];
    if (index < 7) {
        // The low 10 bits of an LCID are the primary language: 0x0419 gives 25, so index 0 yields
        // 0x0485, while 0x0409 gives 9, which has no row and keeps the Latin seed.
        const std::uint32_t language = lcid & 0x3FF;
        for (const ScriptSeeds &s : kScriptSeeds)
            if (s.languages[0] == language || s.languages[1] == language)
                seed = s.seeds[index];
    }
    return QChar(seed) + kSeedTail;
}

TLXGeneralTree::TLXGeneralTree(void *owner, TCompare2FunctOfObject compare)
    : TBase_Tree(owner, std::move(compare))
{
}

void TLXGeneralTree::SetTreeInUnicode(bool value)
{
    TBase_Tree::SetTreeInUnicode(value);
    SetTreeCompareFunctionOfObj(
        [this](const void *a, const void *b) { return CompareItems(a, b); });
    // Both routines switch together because a string must be freed as the character type it was
    // allocated with. While a filled tree is being converted, ReplaceWithUnicode still sees the
    // earlier pair.
    newfunct = value ? MyNewPChar : MyNewPAnsichar;
    deletefunct = value ? DeletePChar : DeletePAnsichar;
}

// Until a derived tree overrides this, all keys count as equal once SetTreeInUnicode has installed
// it, so a second item is reported as found.
int TLXGeneralTree::CompareItems(const void *, const void *)
{
    return 0;
}

void TLXGeneralTree::Seed_Tree() {}
