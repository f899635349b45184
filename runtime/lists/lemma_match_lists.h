#pragma once

// What the converter asks of the suite's lemma and match lists: the lemma pairs by index and the
// words of the match list. The list store implements it; tests and benches use a small fake.

#include <QString>
#include <QStringList>

#include <cstdint>

class TLemmaAndMatchLists
{
public:
    TLemmaAndMatchLists() = default;
    virtual ~TLemmaAndMatchLists() = default;
    TLemmaAndMatchLists(const TLemmaAndMatchLists &) = delete;
    TLemmaAndMatchLists &operator=(const TLemmaAndMatchLists &) = delete;

    virtual std::int32_t GetLemmaVariantCount() const = 0;
    // The head word and one of its variant forms for entry i (from 0).
    virtual void GetLemmalistVariantWithHeadword(std::int32_t i, QString &headword,
                                                 QString &variant) const = 0;
    // The words of the match list as the user wrote them ("*" marks an unbounded end).
    virtual QStringList MatchListWords() const = 0;
};
