#pragma once

// Where the section and media tags of a text start: each start's byte position in its file and
// the tag's text, kept in file order.

#include <QIODevice>
#include <QList>
#include <QString>

#include <cstdint>

struct TSectionTagRec
{
    std::int64_t byte_position = 0;
    QString text;

    bool operator==(const TSectionTagRec &) const = default;
};

struct TSectionStartHolder
{
    TSectionTagRec data;
};

// Orders two section starts by byte position (then by text, so the order is total).
int SortSectionTags(const TSectionStartHolder &a, const TSectionStartHolder &b);

class TSectionStartsList
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    const TSectionStartHolder &Item(int i) const { return m_items[i]; }
    void Add(const TSectionTagRec &rec) { m_items.append(TSectionStartHolder{rec}); }
    void Clear() { m_items.clear(); }
    // Sorts by SortSectionTags (stable).
    void Sort();

    // Stream form: int32 count, then per start an int64 byte position and the text (stream
    // string). Reading replaces the list; a short or damaged stream gives false with the starts
    // read so far.
    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    [[nodiscard]] bool LoadFromStream(QIODevice &s);

private:
    QList<TSectionStartHolder> m_items;
};
