#pragma once

// The workbook of a batch key-words run: the summary of every key-word list's words, and the
// sheet each key-word list gets.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

class T_WholeSalientaHolder;
class TSalientaList;

// The run's summary of key words: per word its total frequency, the number of the last
// key-word list that added to it and the number of key-word lists that hold it.
class TSLExcelTree
{
public:
    struct Item
    {
        std::int32_t total = 0;
        std::int32_t last_list = -1;
        std::int32_t lists = 0;
        bool seed = false;
    };
    // Puts in the word trees' seed keys (-10 for each number), in UTF-16 for the language or
    // in the 8-bit code page, unless seeded already. A seed is no word: it is never in the
    // output, and a real word equal to a seed key takes the seed's place.
    void Seed_Tree(bool unicode, std::uint32_t lcid, int codePage);
    bool Seeded() const { return m_seeded; }
    static bool IsASeed(const Item &item) { return item.seed; }
    // Adds a word of key-word list listNumber.
    void Add(const QString &word, std::int32_t freq, std::int32_t listNumber);
    // Every word whose total is above 0, alphabetically: (word, total, lists).
    struct Row
    {
        QString word;
        std::int32_t total = 0;
        std::int32_t lists = 0;
    };
    QList<Row> InOrder() const;
    // The words in the tree; seeds not taken by a word are left out.
    int Count() const { return int(m_items.size()) - m_seeds; }

private:
    struct Less
    {
        bool operator()(const QString &a, const QString &b) const;
    };
    std::map<QString, Item, Less> m_items;
    // The item each word added so far went to: a word seen before is found without the
    // locale comparisons of the map (its nodes never move).
    QHash<QString, Item *> m_itemOf;
    bool m_seeded = false;
    int m_seeds = 0;
};

// Whether the run's workbook is open.
bool SalientaWorkbookOpen(const T_WholeSalientaHolder &run);
// Gives the key-word list its own sheet (when a workbook is open) and adds its words to the
// summary tree as list number run.counters.workbook_lists.
// Writes the summary sheets (by frequency and alphabetical) from the tree and saves and closes
// the workbook; a workbook that cannot be saved shows FailedToSave.
void WriteBatchSummaryWorkbook(T_WholeSalientaHolder &run, const TSLExcelTree &tree);
void ExportSalientaListToWorkbook(T_WholeSalientaHolder &run, TSalientaList &SLs,
                                  TSLExcelTree &tree);
