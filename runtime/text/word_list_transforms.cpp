#include "runtime/text/word_list_transforms.h"

#include "platform/system/globals.h"
#include "runtime/search/char_classes.h"
#include "runtime/text/text_conversions.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const lxsearch::WordCharacters &wordChars()
{
    return lxsearch::WordCharacters::standard();
}

qsizetype unitsOfCharAt(const char16_t *t, qsizetype n, qsizetype i)
{
    return (QChar::isHighSurrogate(t[i]) && i + 1 < n && QChar::isLowSurrogate(t[i + 1])) ? 2 : 1;
}

// The end of the run of word (or, with word false, other) characters that starts at i.
qsizetype runEnd(const char16_t *t, qsizetype n, qsizetype i, bool word)
{
    const lxsearch::WordCharacters &w = wordChars();
    while (i < n) {
        const char16_t u = t[i];
        if (!QChar::isSurrogate(u)) {
            if (w.isWordUnit(u) != word)
                break;
            ++i;
            continue;
        }
        if (w.wordAt(t, n, i) != word)
            break;
        i += unitsOfCharAt(t, n, i);
    }
    return i;
}

bool isOneWord(QStringView s)
{
    return !s.isEmpty() && runEnd(s.utf16(), s.size(), 0, true) == s.size();
}

bool startsWithWord(QStringView s)
{
    return !s.isEmpty() && wordChars().wordAt(s.utf16(), s.size(), 0);
}

// Calls f(start, end) for each run of word characters of t, in order.
template <class F> void forEachWord(QStringView s, F f)
{
    const char16_t *t = s.utf16();
    const qsizetype n = s.size();
    ThrottledYield yield;
    unsigned words = 0;
    for (qsizetype i = runEnd(t, n, 0, false); i < n; i = runEnd(t, n, i, false)) {
        const qsizetype e = runEnd(t, n, i, true);
        f(i, e);
        i = e;
        if ((++words & 0xFFF) == 0)
            yield();
    }
}

QString styled(QStringView s, int style)
{
    switch (style) {
    case 0:
        return lxsearch::UpperKeepingPositions(s);
    case 1:
        return s.toString().toLower();
    default: {
        if (s.isEmpty())
            return {};
        const QString upper = lxsearch::UpperKeepingPositions(s);
        const QString lower = s.toString().toLower();
        const qsizetype k = unitsOfCharAt(QStringView(upper).utf16(), upper.size(), 0);
        return upper.left(k) + lower.mid(std::min(k, lower.size()));
    }
    }
}

// A hash table from views (into text that outlives it) to numbers, for the word lookups of the
// one-pass indexes: a cheap hash and open addressing, since every word of a large text is
// looked up.
class ViewTable
{
public:
    // The number stored for key, or -1.
    int find(QStringView key) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t h = hashOf(key);
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot &s = m_slots[i];
            if (s.value < 0)
                return -1;
            if (s.hash == h && s.len == key.size() && std::equal(s.at, s.at + s.len, key.utf16()))
                return s.value;
        }
    }
    // Stores value for key (which must not be there yet).
    void insert(QStringView key, int value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        place({key.utf16(), key.size(), hashOf(key), value});
        ++m_count;
    }
    bool isEmpty() const { return m_count == 0; }

private:
    struct Slot
    {
        const char16_t *at = nullptr;
        qsizetype len = 0;
        std::uint32_t hash = 0;
        int value = -1;
    };
    static std::uint32_t hashOf(QStringView key)
    {
        std::uint32_t h = 2166136261u;
        const char16_t *p = key.utf16();
        for (qsizetype i = 0, n = key.size(); i < n; ++i)
            h = (h ^ p[i]) * 16777619u;
        return h ^ (h >> 15);
    }
    void place(const Slot &slot)
    {
        std::size_t i = slot.hash & m_mask;
        while (m_slots[i].value >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = slot;
    }
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot &slot : old)
            if (slot.value >= 0)
                place(slot);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

// One left-to-right pass: each whole-word occurrence of x in search is replaced by
// make(occurrence in work) in work and by toSearch(that) in search; the search goes on after
// the replacement, and the left boundary is judged on the text as rewritten so far. Without
// work, search is the text itself.
template <class Make, class ToSearch>
qsizetype rewriteWholeWords(QString &search, QString *work, QStringView x, Make make,
                            ToSearch toSearch)
{
    if (x.isEmpty())
        return 0;
    const QStringView s(search);
    const QStringView w = work ? QStringView(*work) : s;
    QString outSearch;
    QString outWork;
    qsizetype count = 0;
    qsizetype from = 0;
    ThrottledYield yield;
    for (qsizetype p = s.indexOf(x); p >= 0;) {
        yield();
        const bool left = (count > 0 && p == from) ? IsBoundedOnLeft(outSearch, outSearch.size())
                                                   : IsBoundedOnLeft(s, p);
        if (!left || !IsBoundedOnRight(s, p, x.size())) {
            p = s.indexOf(x, p + 1);
            continue;
        }
        if (count == 0) {
            outSearch.reserve(s.size());
            if (work)
                outWork.reserve(w.size());
        }
        const QString piece = make(w.mid(p, x.size()));
        outSearch += s.mid(from, p - from);
        if (work) {
            outWork += w.mid(from, p - from);
            outWork += piece;
            outSearch += toSearch(piece);
        } else {
            outSearch += piece;
        }
        ++count;
        from = p + x.size();
        p = s.indexOf(x, from);
    }
    if (count == 0)
        return 0;
    outSearch += s.mid(from);
    search = std::move(outSearch);
    if (work) {
        outWork += w.mid(from);
        *work = std::move(outWork);
    }
    return count;
}

qsizetype replacedWholeWords(QString &text, QStringView form, const QString &with)
{
    return rewriteWholeWords(
        text, nullptr, form, [&](QStringView) { return with; }, [](const QString &p) { return p; });
}

// The lemma entries whose three forms of the variant are single words. What becomes of a word
// of the text depends on the entries alone, so their chains are followed once over the words
// that entries can match (their variants' forms), and the text is then rewritten in one pass.
// Each such word is a unit; units that read the same form share a group, so an entry moves a
// whole group at once. A head word of several words (or none) turns its units into a template
// of new units, one per word, which later entries can reach. Each unit counts the entries that
// matched it: a group counts its hits, and a unit keeps the group's count when it joined.
class LemmaChains
{
public:
    // A word that entries may match (nothing when it is known already).
    void addWord(const QString &word)
    {
        if (m_byForm.contains(word))
            return;
        const int unit = newUnit();
        addToForm(word, unit);
        m_words.append(word);
    }

    // Every unit reading form now reads with.
    void apply(const QString &form, const QString &with)
    {
        const auto it = m_byForm.find(form);
        if (it == m_byForm.end())
            return;
        const int g = it.value();
        m_byForm.erase(it);
        ++m_groups[g].hits;
        if (isOneWord(with)) {
            moveGroup(g, with);
            return;
        }
        const int templ = static_cast<int>(m_templates.size());
        std::vector<Piece> pieces;
        qsizetype at = 0;
        forEachWord(with, [&](qsizetype b, qsizetype e) {
            if (b > at)
                pieces.push_back({with.mid(at, b - at), -1});
            const int child = newUnit();
            addToForm(with.mid(b, e - b), child);
            pieces.push_back({QString(), child});
            at = e;
        });
        if (at < with.size())
            pieces.push_back({with.mid(at), -1});
        m_templates.push_back(std::move(pieces));
        for (const int u : m_groups[g].units) {
            m_unitTemplate[u] = templ;
            m_unitHits[u] = m_groups[g].hits - m_unitHits[u];
        }
        m_groups[g].units.clear();
    }

    // The words added, in order; for each, what it has become and how many replacements that
    // took.
    const QStringList &words() const { return m_words; }
    void results(std::vector<QString> &finals, std::vector<qsizetype> &hits) const
    {
        // Children are always newer than the units they replace: resolve from the newest.
        finals.assign(m_unitGroup.size(), QString());
        hits.assign(m_unitGroup.size(), 0);
        for (std::size_t u = finals.size(); u-- > 0;) {
            const int templ = m_unitTemplate[u];
            if (templ < 0) {
                finals[u] = m_groups[m_unitGroup[u]].form;
                hits[u] = m_groups[m_unitGroup[u]].hits - m_unitHits[u];
                continue;
            }
            QString s;
            qsizetype h = m_unitHits[u];
            for (const Piece &p : m_templates[templ]) {
                if (p.child < 0) {
                    s += p.literal;
                } else {
                    s += finals[p.child];
                    h += hits[p.child];
                }
            }
            finals[u] = std::move(s);
            hits[u] = h;
        }
    }

private:
    struct Piece
    {
        QString literal;
        int child;
    };
    struct Group
    {
        QString form;
        std::vector<int> units;
        qsizetype hits = 0;
    };

    int newUnit()
    {
        m_unitGroup.push_back(-1);
        m_unitTemplate.push_back(-1);
        m_unitHits.push_back(0);
        return static_cast<int>(m_unitGroup.size()) - 1;
    }

    void addToForm(const QString &form, int unit)
    {
        auto it = m_byForm.find(form);
        int g;
        if (it == m_byForm.end()) {
            g = static_cast<int>(m_groups.size());
            m_groups.push_back({form, {}, 0});
            m_byForm.insert(form, g);
        } else {
            g = it.value();
        }
        m_groups[g].units.push_back(unit);
        m_unitGroup[unit] = g;
        m_unitHits[unit] = m_groups[g].hits; // hits before it joined do not count for it
    }

    // Group g (already out of the map) now reads form; it joins a group that reads it.
    void moveGroup(int g, const QString &form)
    {
        const auto it = m_byForm.find(form);
        if (it == m_byForm.end()) {
            m_groups[g].form = form;
            m_byForm.insert(form, g);
            return;
        }
        int keep = it.value();
        int gone = g;
        if (m_groups[gone].units.size() > m_groups[keep].units.size())
            std::swap(keep, gone);
        for (const int u : m_groups[gone].units) {
            const qsizetype own = m_groups[gone].hits - m_unitHits[u];
            m_unitHits[u] = m_groups[keep].hits - own;
            m_unitGroup[u] = keep;
            m_groups[keep].units.push_back(u);
        }
        m_groups[keep].form = form;
        m_groups[gone].units.clear();
        m_byForm.insert(form, keep);
    }

    QStringList m_words;
    std::vector<int> m_unitGroup;
    std::vector<int> m_unitTemplate;
    // A unit in a group: the group's hits when it joined, less its own; a unit in a template:
    // its own hits.
    std::vector<qsizetype> m_unitHits;
    std::vector<std::vector<Piece>> m_templates;
    std::vector<Group> m_groups;
    QHash<QString, int> m_byForm;
};

// Replaces each word of text that is one of chains' words by what it has become; answers the
// replacements made.
qsizetype rewrittenByChains(QString &text, const LemmaChains &chains)
{
    std::vector<QString> finals;
    std::vector<qsizetype> hits;
    chains.results(finals, hits);
    ViewTable words;
    for (int k = 0; k < chains.words().size(); ++k)
        if (hits[k] > 0)
            words.insert(chains.words().at(k), k);
    if (words.isEmpty())
        return 0;
    const QStringView t(text);
    QString out;
    qsizetype copied = 0;
    qsizetype count = 0;
    forEachWord(t, [&](qsizetype b, qsizetype e) {
        const int k = words.find(t.mid(b, e - b));
        if (k < 0)
            return;
        if (out.isNull())
            out.reserve(t.size() + t.size() / 8);
        out += t.mid(copied, b - copied);
        out += finals[k];
        copied = e;
        count += hits[k];
    });
    if (count == 0)
        return 0;
    out += t.mid(copied);
    text = std::move(out);
    return count;
}

bool indexable(const TLemmaPair &pair)
{
    for (int style = 0; style < 3; ++style)
        if (!isOneWord(styled(pair.variant, style)))
            return false;
    return true;
}

} // namespace

qsizetype LemmatisedText(QString &text, const QList<TLemmaPair> &pairs, std::int32_t *handled)
{
    qsizetype total = 0;
    std::int32_t entries = 0;
    ThrottledYield yield;
    for (qsizetype i = 0, n = pairs.size(); i < n;) {
        yield();
        const TLemmaPair &pair = pairs.at(i);
        if (pair.variant.isEmpty()) {
            ++i;
            continue;
        }
        if (!indexable(pair)) {
            ++entries;
            for (int style = 0; style < 3; ++style)
                total += replacedWholeWords(text, styled(pair.variant, style),
                                            styled(pair.headword, style));
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && (pairs.at(j).variant.isEmpty() || indexable(pairs.at(j))))
            ++j;
        LemmaChains chains;
        for (qsizetype k = i; k < j; ++k)
            if (!pairs.at(k).variant.isEmpty())
                for (int style = 0; style < 3; ++style)
                    chains.addWord(styled(pairs.at(k).variant, style));
        for (; i < j; ++i) {
            yield();
            const TLemmaPair &p = pairs.at(i);
            if (p.variant.isEmpty())
                continue;
            ++entries;
            for (int style = 0; style < 3; ++style)
                chains.apply(styled(p.variant, style), styled(p.headword, style));
        }
        total += rewrittenByChains(text, chains);
    }
    if (handled)
        *handled = entries;
    return total;
}

qsizetype MWUsHandled(QString &text, const QStringList &units, const TMWUOptions &o,
                      std::int32_t *processed)
{
    const bool cs = o.caseSensitive;
    const auto upper = [cs](QStringView s) {
        return cs ? s.toString() : lxsearch::UpperKeepingPositions(s);
    };
    const QChar replaced = o.removing ? o.underscore : QChar(u' ');
    const QChar replacing = o.removing ? QChar(u' ') : o.underscore;
    const QChar replacedInSearch = cs ? replaced : QChar(lxsearch::UpperUnit(replaced.unicode()));
    const QChar replacingInSearch =
        cs ? replacing : QChar(lxsearch::UpperUnit(replacing.unicode()));

    // The looked-for form of each unit (empty when the unit does nothing).
    QStringList looked;
    for (const QString &unit : units) {
        const QString u = upper(unit);
        QString form;
        if (!u.isEmpty()) {
            QString changed = u;
            if (o.tagging)
                changed = o.tagOn + u + o.tagOff;
            else
                ReplaceAnyOfTheseWithChar(changed, u" ", o.underscore);
            if (changed != u)
                form = o.removing ? upper(changed) : u;
        }
        looked.append(form);
    }

    QString search = cs ? QString() : lxsearch::UpperKeepingPositions(text);
    QString &s = cs ? text : search;
    // Underscoring between two characters that are not word characters leaves every word where
    // it was, so the places where each form's first word stands are found once, in one pass.
    const bool underscoredInPlace = !o.tagging && !wordChars().isWordUnit(replaced.unicode()) &&
                                    !wordChars().isWordUnit(replacing.unicode()) &&
                                    !replacing.isSurrogate() && !replaced.isSurrogate();
    // Tagging with tags that begin and end outside words, units that begin and end with words
    // and can neither hold a tag's first or last character nor occur inside a tag: a unit then
    // meets a tag only where an earlier one put a tag inside its span; every other occurrence
    // is one of the text as given, and the tags only add up.
    bool wrappedInPlace = o.tagging && !o.removing;
    if (wrappedInPlace) {
        const QString on = upper(o.tagOn);
        const QString off = upper(o.tagOff);
        const auto nonWordEnds = [](QStringView tag) {
            const char16_t *t = tag.utf16();
            return !tag.isEmpty() && !wordChars().wordAt(t, tag.size(), 0) &&
                   !wordChars().wordBefore(t, tag.size(), tag.size());
        };
        wrappedInPlace = nonWordEnds(on) && nonWordEnds(off);
        for (qsizetype k = 0; wrappedInPlace && k < looked.size(); ++k) {
            const QString &x = looked.at(k);
            if (x.isEmpty())
                continue;
            const char16_t *xu = QStringView(x).utf16();
            wrappedInPlace = startsWithWord(x) && wordChars().wordBefore(xu, x.size(), x.size()) &&
                             !x.contains(on.front()) && !x.contains(on.back()) &&
                             !x.contains(off.front()) && !x.contains(off.back()) &&
                             !on.contains(x) && !off.contains(x);
        }
    }
    const bool indexed = underscoredInPlace || wrappedInPlace;
    // A form is looked for where the text holds its first word, or, when the text between its
    // first two words cannot be made by this run, its first two words with that text between.
    ViewTable firstWords;
    ViewTable firstPairs;
    std::vector<std::vector<qsizetype>> places;
    std::vector<int> placesOf(looked.size(), -1);
    if (indexed) {
        for (qsizetype k = 0; k < looked.size(); ++k) {
            const QString &x = looked.at(k);
            if (!startsWithWord(x))
                continue;
            const char16_t *xu = QStringView(x).utf16();
            const qsizetype e1 = runEnd(xu, x.size(), 0, true);
            const qsizetype b2 = runEnd(xu, x.size(), e1, false);
            const bool pair =
                b2 < x.size() &&
                (wrappedInPlace || !QStringView(x).mid(e1, b2 - e1).contains(replacingInSearch));
            const QStringView key = QStringView(x).left(pair ? runEnd(xu, x.size(), b2, true) : e1);
            ViewTable &table = pair ? firstPairs : firstWords;
            int at = table.find(key);
            if (at < 0) {
                at = static_cast<int>(places.size());
                table.insert(key, at);
                places.emplace_back();
            }
            placesOf[k] = at;
        }
        if (!places.empty()) {
            const char16_t *t = QStringView(s).utf16();
            const qsizetype n = s.size();
            forEachWord(s, [&](qsizetype b, qsizetype e) {
                if (!firstWords.isEmpty()) {
                    const int at = firstWords.find(QStringView(t + b, e - b));
                    if (at >= 0)
                        places[at].push_back(b);
                }
                if (!firstPairs.isEmpty()) {
                    const qsizetype e2 = runEnd(t, n, runEnd(t, n, e, false), true);
                    const int at = firstPairs.find(QStringView(t + b, e2 - b));
                    if (at >= 0)
                        places[at].push_back(b);
                }
            });
        }
    }

    qsizetype count = 0;
    std::int32_t done = 0;
    ThrottledYield yield;
    // Where tags go in: (place, 0 for a closing tag or 1 for an opening one), and a bit for
    // each place that has one: a later unit whose span holds such a place inside meets a tag.
    std::vector<std::pair<qsizetype, int>> tagsAt;
    std::vector<std::uint64_t> tagged;
    if (wrappedInPlace)
        tagged.resize(static_cast<std::size_t>(s.size() / 64 + 1));
    const auto hasTag = [&](qsizetype q) { return (tagged[q >> 6] >> (q & 63)) & 1u; };
    const auto markTag = [&](qsizetype q) { tagged[q >> 6] |= std::uint64_t{1} << (q & 63); };
    for (qsizetype k = 0; k < looked.size(); ++k) {
        yield();
        const QString &x = looked.at(k);
        if (x.isEmpty())
            continue;
        ++done;
        if (wrappedInPlace) {
            const qsizetype len = x.size();
            qsizetype free = 0;
            if (placesOf[k] < 0)
                continue; // a form not starting with a word has been ruled out above
            for (const qsizetype p : places[placesOf[k]]) {
                if (p < free || QStringView(s).mid(p, len) != x || !IsBoundedOnRight(s, p, len))
                    continue;
                bool meetsATag = false;
                for (qsizetype q = p + 1; q < p + len && !meetsATag; ++q)
                    meetsATag = hasTag(q);
                if (meetsATag)
                    continue;
                markTag(p);
                markTag(p + len);
                tagsAt.emplace_back(p, 1);
                tagsAt.emplace_back(p + len, 0);
                ++count;
                free = p + len;
            }
            continue;
        }
        if (placesOf[k] >= 0) {
            const qsizetype len = x.size();
            qsizetype free = 0;
            for (const qsizetype p : places[placesOf[k]]) {
                if (p < free || QStringView(s).mid(p, len) != x || !IsBoundedOnRight(s, p, len))
                    continue;
                for (qsizetype j = p; j < p + len; ++j) {
                    if (x[j - p] != replacedInSearch)
                        continue;
                    text[j] = replacing;
                    if (!cs)
                        search[j] = replacingInSearch;
                }
                ++count;
                free = p + len;
            }
            continue;
        }
        const auto make = [&](QStringView occ) -> QString {
            QString piece;
            if (!o.tagging) {
                piece = occ.toString();
                for (qsizetype j = 0; j < piece.size(); ++j)
                    if (x[j] == replacedInSearch)
                        piece[j] = replacing;
            } else if (o.removing) {
                piece = occ.mid(o.tagOn.size(), units.at(k).size()).toString();
            } else {
                piece = o.tagOn;
                piece += occ;
                piece += o.tagOff;
            }
            return piece;
        };
        count += rewriteWholeWords(s, cs ? nullptr : &text, x, make, upper);
    }
    if (wrappedInPlace && count > 0) {
        // Closing tags before opening ones at one place (both never meet there: a unit that
        // ends there is bounded on the right, so none starts there).
        std::stable_sort(tagsAt.begin(), tagsAt.end());
        QString out;
        out.reserve(text.size() + count * (o.tagOn.size() + o.tagOff.size()));
        qsizetype at = 0;
        for (const auto &[place, opening] : tagsAt) {
            out += QStringView(text).mid(at, place - at);
            out += opening ? o.tagOn : o.tagOff;
            at = place;
        }
        out += QStringView(text).mid(at);
        text = std::move(out);
    }
    if (o.tagging && count > 0) {
        text = StrippedDoubleStrs(text, o.tagOn);
        text = StrippedDoubleStrs(text, o.tagOff);
    }
    if (processed)
        *processed = done;
    return count;
}

qsizetype BlankedMatchWords(QString &text, const QStringList &words)
{
    const QString upper = lxsearch::UpperKeepingPositions(text);
    const QStringView u(upper);
    qsizetype count = 0;
    const auto blank = [&](qsizetype p, qsizetype len) {
        for (qsizetype j = p; j < p + len; ++j)
            text[j] = u' ';
        ++count;
    };
    // Whole words that start with a word character can only start where a word of the text
    // does: they are looked up there, in one pass.
    QList<QString> wholeWords;
    ViewTable byFirstWord;
    std::vector<std::vector<int>> startingWith;
    ThrottledYield yield;
    for (const QString &word : words) {
        QString w = lxsearch::UpperKeepingPositions(word);
        const bool leftFree = w.startsWith(u'*');
        if (leftFree)
            w.remove(0, 1);
        const bool rightFree = w.endsWith(u'*');
        if (rightFree)
            w.chop(1);
        if (w.isEmpty())
            continue;
        if (!leftFree && !rightFree && startsWithWord(w)) {
            wholeWords.append(w);
            continue;
        }
        for (qsizetype p = u.indexOf(w); p >= 0; p = u.indexOf(w, p + 1)) {
            yield();
            if ((leftFree || IsBoundedOnLeft(u, p)) &&
                (rightFree || IsBoundedOnRight(u, p, w.size())))
                blank(p, w.size());
        }
    }
    if (wholeWords.isEmpty())
        return count;
    for (int k = 0; k < wholeWords.size(); ++k) {
        const QString &w = wholeWords.at(k);
        const QStringView first =
            QStringView(w).left(runEnd(QStringView(w).utf16(), w.size(), 0, true));
        int at = byFirstWord.find(first);
        if (at < 0) {
            at = static_cast<int>(startingWith.size());
            byFirstWord.insert(first, at);
            startingWith.emplace_back();
        }
        startingWith[at].push_back(k);
    }
    forEachWord(u, [&](qsizetype b, qsizetype e) {
        const int at = byFirstWord.find(u.mid(b, e - b));
        if (at < 0)
            return;
        for (const int k : startingWith[at]) {
            const QString &w = wholeWords.at(k);
            if (u.mid(b, w.size()) == w && IsBoundedOnRight(u, b, w.size()))
                blank(b, w.size());
        }
    });
    return count;
}
