// The rule engine against a plain rule-by-rule oracle on generated texts and rules: wildcards,
// numbers, any-character pieces, lengthening and shortening replacements, span rules, the tag
// rule, confirmation answers, and runs of plain word rules (which the engine may apply in one
// pass).

#include "programs/recaster/file_conversion.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unicode/uchar.h>

namespace {

using u16 = std::u16string;

// The oracle's own character rules, written out for the generated alphabet.
bool isWord(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'\u00DF' || c == u'\u00E9' || c == u'\u00C9';
}
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
char16_t up(char16_t c)
{
    return static_cast<char16_t>(u_toupper(c));
}

struct Piece
{
    enum Kind { Lit, Run, Any, Num } kind;
    u16 lit;
};

struct Rule
{
    enum Kind { Normal, Span, Tags } kind = Normal;
    std::vector<Piece> pieces;
    bool leftOpen = false;
    bool rightOpen = false;
    int span = 1000;
    u16 left, right;
    bool caseSensitive = false;
    bool confirm = false;
    u16 to;
    int workLength = 0;
    QString line;
};

// ---- the oracle ----

struct Oracle
{
    std::deque<int> answers;
    int confirmStatus = 0;
    int alterations = 0;
    int asked = 0;

    static bool eq(char16_t a, char16_t b, bool cs) { return cs ? a == b : up(a) == up(b); }

    // Whether pieces[i..] match t[pos, e) exactly.
    static bool matchExact(const Rule &r, const u16 &t, std::size_t i, std::size_t pos,
                           std::size_t e)
    {
        if (i == r.pieces.size())
            return pos == e;
        const Piece &p = r.pieces[i];
        switch (p.kind) {
        case Piece::Lit:
            if (pos + p.lit.size() > e)
                return false;
            for (std::size_t k = 0; k < p.lit.size(); ++k)
                if (!eq(t[pos + k], p.lit[k], r.caseSensitive))
                    return false;
            return matchExact(r, t, i + 1, pos + p.lit.size(), e);
        case Piece::Any:
            return pos < e && matchExact(r, t, i + 1, pos + 1, e);
        case Piece::Num: {
            if (pos >= e || !isDigit(t[pos]))
                return false;
            std::size_t q = pos;
            while (q < t.size() && isDigit(t[q]))
                ++q;
            return q <= e && matchExact(r, t, i + 1, q, e);
        }
        case Piece::Run:
            for (std::size_t q = pos; q <= e && q <= pos + static_cast<std::size_t>(r.span); ++q)
                if (matchExact(r, t, i + 1, q, e))
                    return true;
            return false;
        }
        return false;
    }

    // The leftmost match at or after from, shortest first: [*s, *e).
    static bool find(const Rule &r, const u16 &t, std::size_t from, std::size_t *s, std::size_t *e)
    {
        for (std::size_t p = from; p < t.size(); ++p) {
            if (!r.leftOpen && isWord(t[p]) && p > 0 && isWord(t[p - 1]))
                continue;
            for (std::size_t q = p + 1; q <= t.size(); ++q) {
                if (!r.rightOpen && isWord(t[q - 1]) && q < t.size() && isWord(t[q]))
                    continue;
                if (matchExact(r, t, 0, p, q)) {
                    *s = p;
                    *e = q;
                    return true;
                }
            }
        }
        return false;
    }

    static std::size_t findPlain(const u16 &t, const u16 &w, std::size_t from, bool cs)
    {
        for (std::size_t p = from; p + w.size() <= t.size(); ++p) {
            bool ok = true;
            for (std::size_t k = 0; k < w.size() && ok; ++k)
                ok = eq(t[p + k], w[k], cs);
            if (ok)
                return p;
        }
        return u16::npos;
    }

    void apply(const Rule &r, u16 &t)
    {
        if (r.kind == Rule::Tags) {
            u16 out;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (t[i] == u'<') {
                    const std::size_t j = t.find(u'>', i + 1);
                    if (j != u16::npos && j - i < 1000) {
                        i = j;
                        continue;
                    }
                }
                out += t[i];
            }
            t = out;
            return;
        }
        if (r.kind == Rule::Span) {
            const std::size_t ls = findPlain(t, r.left, 0, r.caseSensitive);
            if (ls == u16::npos)
                return;
            const std::size_t rs = findPlain(t, r.right, ls + r.left.size(), r.caseSensitive);
            if (rs == u16::npos)
                return;
            ++alterations;
            t = t.substr(0, ls) + r.to + t.substr(rs + r.right.size());
            return;
        }
        u16 out;
        std::size_t from = 0;
        std::size_t s = 0, e = 0;
        while (find(r, t, from, &s, &e)) {
            out += t.substr(from, s - from);
            ++alterations;
            if (r.confirm && confirmStatus < 8) {
                ++asked;
                confirmStatus = answers.empty() ? 5 : answers.front();
                if (!answers.empty())
                    answers.pop_front();
            }
            const bool replace = !r.confirm || confirmStatus == 6 || confirmStatus == 10;
            const std::size_t m = e - s;
            if (!replace) {
                out += t.substr(s, m);
            } else if (static_cast<int>(r.to.size()) == r.workLength && m > r.to.size()) {
                std::size_t crs = 0, tabs = 0;
                for (std::size_t k = s; k < e; ++k) {
                    crs += t[k] == u'\r';
                    tabs += t[k] == u'\t';
                }
                std::size_t room = m - r.to.size();
                out += r.to;
                const std::size_t c = std::min(crs, room);
                out += u16(c, u'\r');
                room -= c;
                const std::size_t b = std::min(tabs, room);
                out += u16(b, u'\t');
                room -= b;
                out += u16(room, u' ');
            } else {
                out += r.to;
            }
            from = e;
        }
        out += t.substr(from);
        t = out;
    }
};

// ---- generation ----

struct Generator
{
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    u16 textOf(const char16_t *alphabet, int maxLen)
    {
        const u16 a(alphabet);
        u16 s;
        const int len = pick(maxLen + 1);
        for (int i = 0; i < len; ++i)
            s += a[static_cast<std::size_t>(pick(static_cast<int>(a.size())))];
        return s;
    }

    u16 literal() { return textOf(u"abAB\u00DF\u00E912 .<>", 2) + textOf(u"abAB12<>", 0) + u'a'; }

    static QString q(const u16 &s) { return QString::fromStdU16String(s); }

    QString groupOf(Rule &r)
    {
        switch (pick(5)) {
        case 0:
            r.caseSensitive = false;
            return {};
        case 1:
            r.caseSensitive = true;
            return QStringLiteral("/ ");
        case 2:
            r.caseSensitive = false;
            return QStringLiteral("/I ");
        case 3:
            r.caseSensitive = true;
            r.confirm = true;
            return QStringLiteral("/C ");
        default:
            r.caseSensitive = false;
            r.confirm = true;
            return QStringLiteral("/IC ");
        }
    }

    Rule normalRule()
    {
        Rule r;
        const QString group = groupOf(r);
        QString from;
        r.leftOpen = chance(25);
        r.rightOpen = chance(25);
        if (r.leftOpen) {
            from += u'*';
            ++r.workLength;
        }
        bool runUsed = false;
        const int chunks = 1 + pick(3);
        for (int c = 0; c < chunks; ++c) {
            if (c > 0) {
                const int k = pick(runUsed ? 2 : 3);
                if (k == 2) {
                    runUsed = true;
                    r.pieces.push_back({Piece::Run, {}});
                    from += u'*';
                    if (chance(30)) {
                        r.span = pick(6);
                        from += QStringLiteral("(%1)").arg(r.span);
                    }
                } else {
                    r.pieces.push_back({k == 0 ? Piece::Any : Piece::Num, {}});
                    from += k == 0 ? u'?' : u'#';
                }
                ++r.workLength;
            }
            u16 lit = literal();
            r.pieces.push_back({Piece::Lit, lit});
            from += q(lit);
            r.workLength += static_cast<int>(lit.size());
        }
        if (r.rightOpen) {
            from += u'*';
            ++r.workLength;
        }
        r.to = textOf(u"xyXY z\t", 6);
        r.line = group + u'"' + from + QStringLiteral("\" -> \"") + q(r.to) + u'"';
        return r;
    }

    Rule spanRule()
    {
        Rule r;
        r.kind = Rule::Span;
        const QString group = groupOf(r);
        r.confirm = false;
        if (group.contains(u'C'))
            return spanRule();
        r.left = textOf(u"ab<", 1) + u'<';
        r.right = textOf(u"ab>", 1) + u'>';
        r.to = textOf(u"xyz", 8);
        r.line = group + u'"' + q(r.left) + u'~' + q(r.right) + QStringLiteral("\" -> \"") +
                 q(r.to) + u'"';
        return r;
    }

    Rule wordRule()
    {
        static const char16_t *words[] = {u"a", u"b", u"ab", u"ba", u"A", u"aa", u"\u00E9"};
        static const char16_t *tos[] = {u"b", u"x y", u"ab", u"", u"BA", u"a-a", u"\u00C9\u00C9"};
        Rule r;
        const QString group = groupOf(r);
        if (r.confirm)
            return wordRule();
        r.pieces.push_back({Piece::Lit, words[pick(7)]});
        r.workLength = static_cast<int>(r.pieces.front().lit.size());
        r.to = tos[pick(7)];
        r.line =
            group + u'"' + q(r.pieces.front().lit) + QStringLiteral("\" -> \"") + q(r.to) + u'"';
        return r;
    }

    Rule tagRule()
    {
        Rule r;
        r.kind = Rule::Tags;
        r.line = QStringLiteral("\"<*>\" -> \"\"");
        return r;
    }
};

QString joinLines(const std::vector<Rule> &rules)
{
    QStringList lines;
    for (const Rule &r : rules)
        lines.append(r.line);
    return lines.join(u'\n');
}

struct EngineRun
{
    std::deque<int> answers;
    int asked = 0;
    TTextConverter conv{0x0409, [this](const QString &, const QString &) {
                            ++asked;
                            const int a = answers.empty() ? 5 : answers.front();
                            if (!answers.empty())
                                answers.pop_front();
                            return a;
                        }};
};

void compareOnGenerated(unsigned seed, int rounds, bool wordRulesOnly)
{
    Generator g(seed);
    for (int round = 0; round < rounds; ++round) {
        std::vector<Rule> rules;
        const int count = wordRulesOnly ? 2 + g.pick(8) : 1 + g.pick(4);
        for (int i = 0; i < count; ++i) {
            const int kind = wordRulesOnly ? 19 : g.pick(20);
            rules.push_back(kind < 13   ? g.normalRule()
                            : kind < 16 ? g.spanRule()
                            : kind < 17 ? g.tagRule()
                                        : g.wordRule());
        }
        const u16 text = wordRulesOnly ? g.textOf(u"a b ab ba A \u00E9\u00C9 aa-", 60)
                                       : g.textOf(u"aAbB\u00DF\u00E9\u00C9 12.<>\r\n\t", 60);
        std::deque<int> answers;
        for (int i = 0; i < 6; ++i) {
            static const int choices[] = {5, 6, 6, 9, 10};
            answers.push_back(choices[g.pick(5)]);
        }

        Oracle oracle;
        oracle.answers = answers;
        u16 expected = text;
        for (const Rule &r : rules)
            oracle.apply(r, expected);

        EngineRun run;
        run.answers = answers;
        run.conv.conversionlist.mode = TC_multiple_changes;
        const QString file = joinLines(rules);
        ASSERT_TRUE(run.conv.conversionlist.LoadFromStream(file.toUtf8()));
        ASSERT_EQ(run.conv.conversionlist.Count(), static_cast<int>(rules.size()))
            << file.toStdString();
        ASSERT_TRUE(run.conv.PreparedForConversion());
        QString start = QString::fromStdU16String(text);
        if (round % 2 == 1)
            start.reserve(start.size() * 2 + 8); // room to lengthen in place
        run.conv.plain.SetText(start);
        run.conv.ApplyTheRules();

        const std::string where = "seed " + std::to_string(seed) + " round " +
                                  std::to_string(round) + "\nrules:\n" + file.toStdString() +
                                  "\ntext: " + QString::fromStdU16String(text).toStdString();
        ASSERT_EQ(run.conv.plain.Text(), QString::fromStdU16String(expected)) << where;
        ASSERT_EQ(run.conv.alterations_made, oracle.alterations) << where;
        ASSERT_EQ(run.asked, oracle.asked) << where;
    }
}

TEST(RuleEngineOracle, AgreesOnGeneratedRulesAndTexts)
{
    compareOnGenerated(20240611u, 2000, false);
}

TEST(RuleEngineOracle, AgreesOnRunsOfWordRules)
{
    compareOnGenerated(77u, 2000, true);
}

} // namespace
