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

} // namespace

QStringList SplitIntoLines(QStringView text)
{
    QStringList lines;
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(from, i - from).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (from < n)
        lines.append(text.mid(from).toString());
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

bool TSplitSeparator::Matches(QStringView line) const
{
    if (!line.startsWith(literalStart))
        return false;
    if (!literalRest.isEmpty() && !line.contains(literalRest))
        return false;
    const QStringView rest = line.mid(literalStart.size());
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

QString TFileSplitter::PieceFolder(const QString &fileName) const
{
    QString folder = destination;
    while (folder.endsWith(u'/') && folder.size() > 1)
        folder.chop(1);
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
    const bool multiByte = lx::text::DetectBom(bytes) != lx::text::Bom::None ||
                           (!lx::text::IsPlainAscii(bytes) && lx::text::IsValidUtf8(bytes));
    QString text = DecodeTextBytes(bytes, options.codePage);
    bytes = QByteArray();
    const QStringList lines = SplitIntoLines(text);
    text = QString();
    SplitLines(fileName, lines, multiByte, result);
}

void TFileSplitter::SplitLines(const QString &fileName, const QStringList &lines, bool multiByte,
                               TStringAndIntegerRec &result)
{
    result.pieces = 0;
    result.folder = PieceFolder(fileName);
    m_lines = &lines;
    m_multiByte = multiByte;
    m_result = &result;
    m_title.clear();
    const QString shortName = lx::files::DisplayName(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    const qsizetype n = lines.size();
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
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        if (counter == options.titleLines - 1)
            m_title = line;
        if (!separator.Matches(line))
            continue;
        if (i > 0 && counter >= options.minLines && counter <= options.maxLines) {
            const bool saved = options.splitAfter ? SaveSplitPiece(result.folder, start, i)
                                                  : SaveSplitPiece(result.folder, start, i - 1);
            if (!saved)
                break;
            start = options.splitAfter ? i + 1 : i;
            while (start < n - 1 && lines[start].isEmpty())
                ++start;
        }
        counter = 0;
        m_title.clear();
    }
    if (failedToSave.isEmpty() && result.pieces > 0) {
        const qsizetype rest = n - start;
        if (rest >= options.minLines && rest <= options.maxLines)
            (void)SaveSplitPiece(result.folder, start, n - 1);
    }
    if (result.pieces == 0)
        SplitResults.append(lx::FormatRes(u"_LXFilenameNmanyLines", {shortName, double(n)}) +
                            QStringLiteral(" (") +
                            lx::FormatRes(u"_LXXNotFound", {separator.typed}) + u')');
    m_lines = nullptr;
    m_result = nullptr;
}

bool TFileSplitter::SaveSplitPiece(const QString &folder, qsizetype first, qsizetype last)
{
    const QStringList &source = *m_lines;
    QStringList piece;
    for (qsizetype i = std::max<qsizetype>(first, 0); i <= last && i < source.size(); ++i)
        piece.append(source[i]);
    if (options.bracketFirstLine && !piece.isEmpty()) {
        QString firstLine = piece.first().trimmed();
        if (!firstLine.startsWith(u'<'))
            firstLine.prepend(u'<');
        if (!firstLine.endsWith(u'>'))
            firstLine.append(u'>');
        piece.first() = firstLine;
    }
    const int number = options.splitAfter ? m_result->pieces + 1 : m_result->pieces;
    const QString numberText = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    const QString title = lx::CleanedForFileName(m_title.left(50));
    const QString name =
        (title.isEmpty() ? numberText : title + u' ' + numberText) + QStringLiteral(".txt");
    const QString target = folder + u'/' + name;
    // Names come from the texts: the piece must stay under the destination.
    if (!FolderIsInside(folder, destination) || !QDir().mkpath(folder)) {
        failedToSave = target;
        return false;
    }
    QByteArray bytes;
    if (m_multiByte) {
        bytes = lx::Utf16LinesWithBom(piece);
    } else {
        QString text;
        for (const QString &l : std::as_const(piece))
            text += l + QStringLiteral("\r\n");
        bytes = lx::text::EncodeCodePage(text, options.codePage);
    }
    if (!lx::SaveFileAtomically(target, {QByteArrayView(bytes)})) {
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
