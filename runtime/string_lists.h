#pragma once

// Small lists of the runtime: a string list with its own stream form, a list of 32-bit
// integers, and a string list whose strings each carry a list of integers.

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// A string list that saves itself in the suite's stream form: a signed 32-bit count, then each
// string as WriteAString writes it.
class TMyStreamableStringlist : public QStringList
{
public:
    using QStringList::QStringList;

    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    // Replaces the contents. On false the list holds the strings read before the failure.
    [[nodiscard]] bool ReadFromStream(QIODevice &s);
};

// A list of 32-bit integers, owned by its creator.
class T1LongintList : public QList<std::int32_t>
{
public:
    using QList<std::int32_t>::QList;

    // Appends n and gives its index.
    int Add(std::int32_t n)
    {
        append(n);
        return static_cast<int>(size()) - 1;
    }
    int Count() const { return static_cast<int>(size()); }
};

// A plain list of strings.
using TLXPlainStringList = QStringList;

// Strings, each with a list of integers (a head word with the indices of its forms).
class TStringlistWithIntegerList
{
public:
    // The index of text, added at the end when it is new.
    int AddOrFind(const QString &text);
    int IndexOf(const QString &text) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    const QString &Strings(int i) const { return m_items.at(i).text; }
    T1LongintList &Integers(int i) { return m_items[i].numbers; }
    const T1LongintList &Integers(int i) const { return m_items.at(i).numbers; }
    void Clear()
    {
        m_items.clear();
        m_index.clear();
    }

private:
    struct Item
    {
        QString text;
        T1LongintList numbers;
    };
    QList<Item> m_items;
    QHash<QString, int> m_index;
};

// The numbers as a short list: ascending, each once, runs of consecutive numbers as "first-last"
// and the parts joined by ","; {5, 1, 2, 3, 9, 3} gives "1-3,5,9".
QString HumanAbbreviatedNumberListString(const QList<std::int32_t> &numbers);
