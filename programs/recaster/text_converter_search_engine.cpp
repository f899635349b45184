#include "programs/recaster/text_converter_search_engine.h"

#include "platform/system/native_names.h"
#include "programs/recaster/converter_parts.h"
#include "runtime/search/search_syntax.h"

#include <limits>

namespace {
using namespace lxsearch;
using recaster::logLine;

const QString &separator()
{
    static const QString s = QStringLiteral("\" -> \"");
    return s;
}

// The text between the first and the last double quote of part; the whole part when it holds
// fewer than two quotes (*closed is then false).
QString betweenQuotes(const QString &part, bool *closed)
{
    const qsizetype first = part.indexOf(u'"');
    const qsizetype last = part.lastIndexOf(u'"');
    *closed = first >= 0 && last > first;
    if (!*closed)
        return part;
    return part.mid(first + 1, last - first - 1);
}

// Reads "(n)" after the inner wildcard of a translated text to find: sets *span from the digits
// (when there are any, cut to kMaxAsteriskSearch) and removes the part.
void takeWildcardSpan(QString &from, std::int32_t *span)
{
    for (qsizetype w = 1; w + 1 < from.size(); ++w) {
        if (from[w] != QChar(kWildcardCode) || from[w + 1] != u'(')
            continue;
        const qsizetype close = from.indexOf(u')', w + 2);
        if (close < 0)
            continue;
        std::int64_t n = 0;
        qsizetype k = w + 2;
        for (; k < close && from[k].isDigit() && from[k].unicode() < 128; ++k)
            n = std::min<std::int64_t>(n * 10 + (from[k].unicode() - u'0'), kMaxAsteriskSearch);
        if (k > w + 2)
            *span = static_cast<std::int32_t>(n);
        from.remove(w + 1, close - w);
        return;
    }
}

QString restored(const QString &s)
{
    return Parse_RestoreOne(Parse_Restore(s));
}
} // namespace

QStringList SplitUserTextLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        const char16_t c = i < n ? text[i].unicode() : u'\0';
        const bool nul = (i == n) || c == 0;
        if (!nul && c != u'\r' && c != u'\n' && c != 11 && c != 12 && c != 0x2028 && c != 0x2029)
            continue;
        if (!(nul && i == start && i == n))
            lines.append(text.mid(start, i - start));
        if (nul)
            break;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

bool ReadUserTextFileBytes(const QString &fileName, QByteArray *content)
{
    return lx::files::ReadFileBytes(fileName, *content, std::numeric_limits<qint64>::max());
}

void LogDroppedUserLine(const QString &line)
{
    logLine(line + QStringLiteral("-- not formatted right"));
}

TTextConverterTranslationList::TTextConverterTranslationList() = default;

void TTextConverterTranslationList::Clear()
{
    all_entries_LAndRbounded = true;
    TUserSuppliedTextReader<TTextConvertHolder>::Clear();
}

bool TTextConverterTranslationList::IsRuleLineWellFormed(const QString &line)
{
    return !line.isEmpty() && (line.front() == u'/' || line.front() == u'"');
}

std::unique_ptr<TTextConvertHolder>
TTextConverterTranslationList::ParseConversionRule(const QString &line)
{
    logLine(QStringLiteral("looking at ") + line);
    fCut_Spaces = false;
    U_Specified = false;
    if (line.trimmed().isEmpty())
        return nullptr;

    TConverterParametersRec rec;
    rec.original_string = line;
    rec.asterisk_search = kDefaultSpan;
    QString rest = line;
    if (rest.startsWith(u'/')) {
        const qsizetype blank = rest.indexOf(u' ');
        const QString group = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1);
        rec.flags = sfCaseSensitive;
        for (const QChar c : group) {
            switch (c.unicode()) {
            case u'A':
                rec.params.insert(tcp_add);
                break;
            case u'C':
                rec.flags |= sfConfirm;
                break;
            case u'I':
                rec.flags &= static_cast<TMySearchFlags>(~sfCaseSensitive);
                break;
            case u'L':
                rec.params.insert(tcp_literal_strings);
                break;
            case u'S':
                fCut_Spaces = true;
                break;
            case u'E':
                fcut_double_crlf = true;
                break;
            case u'U':
                U_Specified = true;
                break;
            default:
                break;
            }
        }
    }
    rest = rest.trimmed();

    if (rest == QStringLiteral("\"<*>\" -> \"\"")) {
        rec.params = TConverterParamsSet{tcp_all_tags};
        rec.convert_to = QStringLiteral(" ");
        fcut_all_tags = true;
        return std::make_unique<TTextConvertHolder>(rec);
    }

    if (rec.params.contains(tcp_add)) {
        const qsizetype q1 = rest.indexOf(u'"');
        const qsizetype q2 = q1 < 0 ? -1 : rest.indexOf(u'"', q1 + 1);
        if (q2 > q1) {
            rec.add_str = rest.mid(q1 + 1, q2 - q1 - 1);
            rec.add_at_start = rest.mid(q2 + 1).trimmed().startsWith(u"START", Qt::CaseInsensitive);
        }
    }

    const qsizetype p = rest.indexOf(separator());
    if (p < 0) {
        logLine(QStringLiteral("** no \" -> \" found in ") + line);
        return nullptr;
    }
    bool fromClosed = false;
    rec.convert_from = betweenQuotes(rest.left(p + 1).trimmed(), &fromClosed);
    logLine(QStringLiteral("convert from =") + rec.convert_from);
    if (mode == TC_multiple_changes) {
        if (rec.convert_from.startsWith(u'*') || rec.convert_from.endsWith(u'*'))
            all_entries_LAndRbounded = false;
        if (U_Specified) {
            all_entries_LAndRbounded = false;
            if (!rec.convert_from.startsWith(u'*'))
                rec.convert_from.prepend(u'*');
            if (!rec.convert_from.endsWith(u'*'))
                rec.convert_from.append(u'*');
        }
        rec.flags = FlagsFromSW(rec.convert_from, rec.flags);
    }
    bool toClosed = false;
    rec.convert_to = betweenQuotes(rest.mid(p + separator().size() - 1).trimmed(), &toClosed);
    logLine(QStringLiteral("convert to =") + rec.convert_to);
    // A part with a single quote is taken whole, stray quote and all; the log warns of it.
    if (!fromClosed || !toClosed)
        logLine(QStringLiteral("** warning: unclosed quotes in ") + line);

    // Wildcard syntax into work codes; placeholders keep literal characters out of it.
    QString from = Parse_Retain(Parse_RetainOne(rec.convert_from));
    QString to = Parse_Retain(Parse_RetainOne(rec.convert_to));
    QString left;
    QString right;
    if (!rec.params.contains(tcp_literal_strings)) {
        from = DoMainParse_Translates(from, true);
        takeWildcardSpan(from, &rec.asterisk_search);
        to = DoMainParse_Translates(to, false);
        from = LXFormattedReadableStringToWorkString(from);
        to = LXFormattedReadableStringToWorkString(to);
        const qsizetype q = from.indexOf(QChar(kSpanCode));
        if (q >= 0) {
            rec.params.insert(tcp_whole_string_of_words);
            left = from.left(q);
            right = from.mid(q + 3);
        }
    }
    rec.convert_from = restored(from);
    rec.convert_to = restored(to);
    rec.convert_from_left = restored(left);
    rec.convert_from_right = restored(right);
    rec.number_pos = static_cast<std::int32_t>(rec.convert_from.indexOf(QChar(kNumberCode)) + 1);

    if (rec.convert_from.isEmpty()) {
        logLine(QStringLiteral("** empty text to find in ") + line);
        return nullptr;
    }
    return std::make_unique<TTextConvertHolder>(rec);
}

TTextConvertSWItems::TTextConvertSWItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes)
    : TSearchWordItems(anLCID, aSplit_SWs_at_slashes)
{
}

void TTextConvertSWItems::Clear()
{
    TSearchWordItems::Clear();
    arr.clear();
}

bool TTextConvertSWItems::AddASearchWord(const TConverterParametersRec &tr)
{
    MarkChanged();
    bool added = false;
    if (tr.params.contains(tcp_add)) {
        added = AddedSearchWords(tr.add_str);
        if (added) {
            TSearchWordRec rec = GetSWR(Count() - 1);
            rec.second = rec.first;
            PutSWR(Count() - 1, rec);
        }
    } else if (tr.params == TConverterParamsSet{tcp_all_tags}) {
        // The tag rule searches nothing itself; its item keeps its place in the order.
        added = AddedSearchWords(QStringLiteral("<*>"));
    } else {
        added = AddedSearchWords(tr.convert_from);
    }
    if (added) {
        SetAFlag(Count() - 1, tr.flags);
        SetASpan(Count() - 1, tr.asterisk_search);
    }
    arr.resize(static_cast<std::size_t>(Count()));
    if (added)
        arr.back() = tr;
    return added;
}
