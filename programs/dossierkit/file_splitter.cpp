#include "programs/dossierkit/file_splitter.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/native_names.h"
#include "platform/resources/resources.h"
#include "platform/runtime/file_name_cleaning.h"
#include "platform/runtime/globals.h"
#include "platform/runtime/safe_save.h"
#include "platform/runtime/search/search_syntax.h"
#include "platform/runtime/text_conversions.h"
#include "platform/runtime/utf16_text.h"
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "programs/dossierkit/text_reading.h"

#include <QDir>

#include <cstring>
#include <type_traits>

namespace dossierkit {

namespace {

constexpr char16_t kNumber = 27, kAnyOne = 28, kRest = 29, kLetter = 30;

std::uint16_t kindOf(QChar c)
{
    return lx::text::CharTypesOfLocale(1033)[c.unicode()];
}

bool isLetter(QChar c)
{
    return kindOf(c) & lx::text::C1_ALPHA;
}

bool isDigit(QChar c)
{
    return kindOf(c) & lx::text::C1_DIGIT;
}

// Whether the code page encodes every ASCII character as its own byte.
bool keepsAscii(int codePage)
{
    QByteArray ascii(128, Qt::Uninitialized);
    for (int c = 0; c < 128; ++c)
        ascii[c] = char(c);
    bool lossy = false;
    return lx::text::EncodeCodePage(QString::fromLatin1(ascii), codePage, &lossy) == ascii &&
           !lossy;
}

// The lines of plain-ASCII bytes, as linesOf cuts text.
std::vector<QLatin1StringView> linesOfAscii(QByteArrayView bytes)
{
    std::vector<QLatin1StringView> lines;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    // The next LF is searched again only once passed, so that text with CRs alone stays
    // linear.
    const char *lf = nullptr;
    while (p < end) {
        if (!lf || lf < p) {
            lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf)
                lf = end;
        }
        const char *stop = lf;
        // A CR ends a line too: alone, or before the LF.
        const void *cr = std::memchr(p, '\r', std::size_t(stop - p));
        if (cr)
            stop = static_cast<const char *>(cr);
        lines.emplace_back(p, stop - p);
        if (stop == end)
            break;
        p = stop + 1;
        if (*stop == '\r' && p < end && *p == '\n')
            ++p;
    }
    return lines;
}

} // namespace

std::vector<QStringView> linesOf(QStringView text)
{
    std::vector<QStringView> lines;
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines.emplace_back(s + from, i - from);
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (from < n)
        lines.emplace_back(s + from, n - from);
    return lines;
}

QStringList SplitIntoLines(QStringView text)
{
    QStringList lines;
    for (const QStringView line : linesOf(text))
        lines.append(line.toString());
    return lines;
}

TSplitSeparator TSplitSeparator::Prepare(const QString &typed)
{
    using namespace lxsearch;
    TSplitSeparator s;
    s.typed = typed;
    // {CHR(n)} first: the characters it names are literal.
    const QString retained = Parse_Retain(Parse_RetainOne(typed));
    QString out;
    for (qsizetype i = 0; i < retained.size(); ++i) {
        const QChar c = retained[i];
        if (c == QChar(kRetainCode) && i + 1 < retained.size()) {
            out += retained[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'#':
            out += QChar(kNumber);
            break;
        case u'?':
            out += QChar(kAnyOne);
            break;
        case u'*':
            out += QChar(kRest);
            break;
        case u'^':
            out += QChar(kLetter);
            break;
        default:
            out += c;
            break;
        }
    }
    s.prepared = Parse_RestoreOne(out);
    qsizetype first = 0;
    while (first < s.prepared.size() && s.prepared[first].unicode() >= 32)
        ++first;
    s.literalStart = s.prepared.left(first);
    for (qsizetype i = first; i < s.prepared.size(); ++i)
        if (s.prepared[i].unicode() >= 32)
            s.literalRest += s.prepared[i];
    return s;
}

namespace {

// A line matched against a prepared separator: QStringView for decoded text, QLatin1StringView
// for the bytes of a plain-ASCII text, which are its characters.
template <typename View> bool matchesPrepared(const TSplitSeparator &s, View line)
{
    const QString &literalStart = s.literalStart;
    const QString &literalRest = s.literalRest;
    const QString &prepared = s.prepared;
    // Most lines differ at once: their first character decides without a string comparison.
    if (!literalStart.isEmpty() && (line.isEmpty() || QChar(line[0]) != literalStart[0]))
        return false;
    if (!line.startsWith(literalStart))
        return false;
    if (!literalRest.isEmpty() && !line.contains(literalRest))
        return false;
    const View rest = line.mid(literalStart.size());
    qsizetype pos = 0;
    for (qsizetype j = literalStart.size(); j < prepared.size(); ++j) {
        const char16_t code = prepared[j].unicode();
        if (code == kRest)
            return true;
        if (pos >= rest.size()) {
            ++pos;
            continue;
        }
        switch (code) {
        case kNumber:
            if (!isDigit(rest[pos]))
                return false;
            while (pos < rest.size() && isDigit(rest[pos]))
                ++pos;
            break;
        case kAnyOne:
            if (!(kindOf(rest[pos]) &
                  (lx::text::C1_ALPHA | lx::text::C1_DIGIT | lx::text::C1_PUNCT)))
                return false;
            ++pos;
            break;
        case kLetter:
            if (!isLetter(rest[pos]))
                return false;
            ++pos;
            break;
        default:
            ++pos;
            break;
        }
    }
    return true;
}

} // namespace

bool TSplitSeparator::Matches(QStringView line) const
{
    return matchesPrepared(*this, line);
}

bool TSplitSeparator::Matches(QLatin1StringView line) const
{
    return matchesPrepared(*this, line);
}

QString TFileSplitter::PieceFolder(const QString &fileName) const
{
    QString folder = lx::files::WithoutTrailingSlash(destination);
    const QString sub = NewSubFolderFrom(fileName, sourceFolder);
    if (!sub.isEmpty())
        folder += u'/' + sub;
    QString name = lx::WithoutDots(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    if (name.isEmpty())
        name = QStringLiteral("_");
    return folder + u'/' + name;
}

void TFileSplitter::SplitOneFile(const QString &fileName, TStringAndIntegerRec &result)
{
    result.pieces = 0;
    result.folder = PieceFolder(fileName);
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxTextFileBytes)) {
        notRead.append(fileName);
        SplitResults.append(lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(fileName)}));
        return;
    }
    const bool ascii = lx::text::IsPlainAscii(bytes);
    const bool multiByte = lx::text::DetectBom(bytes) != lx::text::Bom::None ||
                           (!ascii && lx::text::IsValidUtf8(bytes));
    // A plain-ASCII text decodes to its bytes, and a code page that keeps ASCII as it is
    // encodes its pieces back to the same bytes: such a text is split as bytes.
    if (!multiByte && ascii && keepsAscii(options.codePage)) {
        splitViews(fileName, linesOfAscii(bytes), false, result);
        return;
    }
    const QString text = DecodeTextBytes(bytes, options.codePage);
    bytes = QByteArray();
    // The lines are views into the one decoded text: no string per line.
    splitViews(fileName, linesOf(text), multiByte, result);
}

void TFileSplitter::SplitLines(const QString &fileName, const QStringList &lines, bool multiByte,
                               TStringAndIntegerRec &result)
{
    std::vector<QStringView> views;
    views.reserve(std::size_t(lines.size()));
    for (const QString &line : lines)
        views.emplace_back(line);
    splitViews(fileName, views, multiByte, result);
}

template <typename View>
void TFileSplitter::splitViews(const QString &fileName, const std::vector<View> &lines,
                               bool multiByte, TStringAndIntegerRec &result)
{
    result.pieces = 0;
    result.folder = PieceFolder(fileName);
    m_multiByte = multiByte;
    m_result = &result;
    m_title.clear();
    m_readyFolder.clear();
    const QString shortName = lx::files::DisplayName(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    const qsizetype n = qsizetype(lines.size());
    SplitResults.append(lx::FormatRes(u"_LXFilenameNmanyLines", {shortName, double(n)}));

    qsizetype start = 0;
    int counter = 0;
    ThrottledYield yield;
    for (qsizetype i = 0; i < n && failedToSave.isEmpty(); ++i) {
        ++counter;
        if (i > 0 && i % 10000 == 0) {
            if (status)
                status(lx::Format(QStringLiteral("%.0n/%.0n"), {double(i), double(n)}));
            yield();
        }
        const View line = lines[std::size_t(i)];
        if (line.isEmpty())
            continue;
        if (counter == options.titleLines - 1)
            m_title = line.toString();
        if (!separator.Matches(line))
            continue;
        if (i > 0 && counter >= options.minLines && counter <= options.maxLines) {
            const bool saved = options.splitAfter
                                   ? SaveSplitPiece(lines, result.folder, start, i)
                                   : SaveSplitPiece(lines, result.folder, start, i - 1);
            if (!saved)
                break;
            start = options.splitAfter ? i + 1 : i;
            while (start < n - 1 && lines[std::size_t(start)].isEmpty())
                ++start;
        }
        counter = 0;
        m_title.clear();
    }
    if (failedToSave.isEmpty() && result.pieces > 0) {
        const qsizetype rest = n - start;
        if (rest >= options.minLines && rest <= options.maxLines)
            (void)SaveSplitPiece(lines, result.folder, start, n - 1);
    }
    if (result.pieces == 0)
        SplitResults.append(lx::FormatRes(u"_LXFilenameNmanyLines", {shortName, double(n)}) +
                            QStringLiteral(" (") +
                            lx::FormatRes(u"_LXXNotFound", {separator.typed}) + u')');
    m_result = nullptr;
}

template <typename View>
bool TFileSplitter::SaveSplitPiece(const std::vector<View> &source, const QString &folder,
                                   qsizetype first, qsizetype last)
{
    const qsizetype from = std::max<qsizetype>(first, 0);
    const qsizetype to = std::min<qsizetype>(last, qsizetype(source.size()) - 1);
    QString firstLine;
    if (from <= to) {
        firstLine = source[std::size_t(from)].toString();
        if (options.bracketFirstLine) {
            firstLine = firstLine.trimmed();
            if (!firstLine.startsWith(u'<'))
                firstLine.prepend(u'<');
            if (!firstLine.endsWith(u'>'))
                firstLine.append(u'>');
        }
    }
    const int number = options.splitAfter ? m_result->pieces + 1 : m_result->pieces;
    const QString numberText = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    const QString title = lx::CleanedForFileName(m_title.left(50));
    const QString name =
        (title.isEmpty() ? numberText : title + u' ' + numberText) + QStringLiteral(".txt");
    const QString target = folder + u'/' + name;
    // Names come from the texts: the piece must stay under the destination. The cleaned name
    // is one plain name, so the check and the folder are needed once per folder.
    if (folder != m_readyFolder) {
        if (!FolderIsInside(folder, destination) || !QDir().mkpath(folder)) {
            failedToSave = target;
            return false;
        }
        m_readyFolder = folder;
    }
    QByteArray bytes;
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        // Plain ASCII in a code page that keeps it: the bytes are the encoded text.
        const QByteArray head = firstLine.toLatin1();
        qsizetype size = head.size() + 2;
        for (qsizetype i = from + 1; i <= to; ++i)
            size += source[std::size_t(i)].size() + 2;
        bytes.reserve(size);
        for (qsizetype i = from; i <= to; ++i) {
            if (i == from)
                bytes.append(head.constData(), head.size());
            else
                bytes.append(source[std::size_t(i)].data(), source[std::size_t(i)].size());
            bytes.append("\r\n", 2);
        }
    } else if (m_multiByte) {
        QStringList piece;
        if (from <= to)
            piece.append(firstLine);
        for (qsizetype i = from + 1; i <= to; ++i)
            piece.append(source[std::size_t(i)].toString());
        bytes = lx::Utf16LinesWithBom(piece);
    } else {
        // The piece's text, built once, then encoded at once.
        qsizetype size = 0;
        for (qsizetype i = from; i <= to; ++i)
            size += source[std::size_t(i)].size() + 2;
        QString text;
        text.reserve(size + firstLine.size());
        for (qsizetype i = from; i <= to; ++i) {
            text.append(i == from ? QStringView(firstLine) : source[std::size_t(i)]);
            text.append(u"\r\n");
        }
        bytes = lx::text::EncodeCodePage(text, options.codePage);
    }
    if (!lx::SaveNewFileOrReplace(target, {QByteArrayView(bytes)})) {
        failedToSave = target;
        return false;
    }
    ++m_result->pieces;
    SplitResults.append(lx::Res(u"_LXChunk") + QStringLiteral(" (") +
                        QString::number(m_result->pieces) + QStringLiteral(") ") +
                        lx::FormatRes(u"_LXLineNtoN", {double(first + 1), double(last + 1)}));
    return true;
}

int RunSplitter(TFileAndDirIterator &walker, TFileSplitter &splitter, const QString &mask,
                bool subFolders,
                const std::function<void(int index, int count, const QString &dir)> &folderful,
                const std::function<void(const QStringList &lines)> &fileDone)
{
    walker.Clear();
    walker.HeadDir = splitter.sourceFolder;
    walker.FileMask = mask;
    walker.SubFolders = subFolders;
    walker.ReadZips = false;
    int total = 0;
    if (walker.IterateFindingFiles() == 0)
        return 0;
    const int count = walker.FolderfulCount();
    for (int f = 0; f < count && splitter.failedToSave.isEmpty(); ++f) {
        const TFolderful *folder = walker.fGetOneFolderful(f);
        if (folderful)
            folderful(f + 1, count, folder->fGetDirName());
        for (int i = 0; i < folder->fGetTotalFiles() && splitter.failedToSave.isEmpty(); ++i) {
            if (global_panic_state != 0)
                continue;
            MyYieldProcess();
            splitter.SplitResults.clear();
            TStringAndIntegerRec result;
            splitter.SplitOneFile(folder->fGetAFullname(i), result);
            total += result.pieces;
            QStringList lines{
                lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXFolder"), result.folder}).toUpper()};
            lines += splitter.SplitResults;
            if (fileDone)
                fileDone(lines);
        }
    }
    return total;
}

} // namespace dossierkit
