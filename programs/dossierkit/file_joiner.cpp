/*
 * Joins the text files a walker finds into larger .txt outputs, each source preceded by a marker
 * line. RunJoiner connects the walker's events to a TFileJoiner, whose AddToJoinerFile reads a
 * source, converts it, picks the output and writes. StartNextJoinerFile only chooses the output's
 * name; the first source that gets that far opens it. Bytes gather in m_pending, pass to the
 * atomic writer, and are committed by Finish, which has to run before another output is started.
 * An output failure cancels that output and ends the run, while an unreadable source is only
 * noted.
 */
#include "programs/dossierkit/file_joiner.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/text_reading.h"

#include <QDir>
#include <QFile>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dossierkit {

namespace {

bool readSource(const TFileAndDirSearchRec &file, QByteArray &bytes)
{
    // ZipIndex counts archive members from 1, with 0 meaning an ordinary file, while extract
    // counts from 0; member 1 is therefore entry 0.
    if (file.ZipIndex > 0) {
        lx::zip::ZipArchive zip;
        return zip.open(file.ZipArchive) && zip.extract(file.ZipIndex - 1, bytes);
    }
    return lx::files::ReadFileBytes(file.FullName, bytes, kMaxTextFileBytes);
}

} // namespace

namespace {

// Whether every line of bytes ends with CR LF, the last one too: every LF has a CR just before
// it and every CR an LF just after it, that is, the LFs stand exactly one after the CRs. One
// pass, sixteen bytes at a time where the processor allows.
bool endsEveryLineWithCRLF(const char *p, qsizetype n)
{
    if (n == 0)
        return true;
    // Looking at the end first rejects text without a final CR LF before the whole of it is
    // scanned.
    if (n < 2 || p[n - 2] != '\r' || p[n - 1] != '\n')
        return false;
    bool afterCR = false; // the byte before the current one is a CR
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        // Bit k stands for byte k. Shifting the CR bits up by one marks where an LF must stand,
        // with bit 0 coming from the previous block. For "ab\r\n" the CR bit 0100 becomes 1000,
        // equal to the LF bits. A stray CR or LF makes the two sides differ.
        if ((((crs << 1) | unsigned(afterCR)) & 0xFFFFu) != lfs)
            return false;
        // A CR in the block's last byte is carried over, since its LF must be the first byte of
        // the next block.
        afterCR = (crs >> 15) != 0;
    }
#endif
    // Handles the last bytes that do not fill a block, or the whole input where SSE2 is not
    // available.
    for (; i < n; ++i) {
        const bool isLF = p[i] == '\n';
        if (isLF != afterCR)
            return false;
        afterCR = p[i] == '\r';
    }
    return !afterCR;
}

} // namespace

// Gives every line a CR LF end, whether it had CR, LF or both, and adds one to an unfinished last
// line: "a\nb\rc" becomes "a\r\nb\r\nc\r\n". Empty input stays empty.
QByteArray LinesWithCRLF(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    const char *p = bytes.constData();
    // Already CR LF throughout, ending with one: nothing to change.
    const bool clean = endsEveryLineWithCRLF(p, n);
    if (clean)
        return bytes;
    QByteArray out;
    // The extra room is an estimate, as each lone CR or LF grows by one byte; append enlarges the
    // buffer when it is not enough.
    out.reserve(n + n / 32 + 2);
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        out.append(p + from, i - from);
        out.append("\r\n", 2);
        // The LF of a CR LF pair is skipped, or the pair would count as two line ends.
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    if (from < n) {
        out.append(p + from, n - from);
        out.append("\r\n", 2);
    }
    return out;
}

TFileJoiner::TFileJoiner(const QString &destination)
{
    joiner_settings.base_output_dir = destination;
    current_folder = destination;
}

// Commits an output that is still open. The result is lost here, so a caller that needs it calls
// Finish first.
TFileJoiner::~TFileJoiner()
{
    (void)Finish();
}

// Replaces each "#" by the running count of joined sources, which already includes the source
// about to be written: "File #" becomes "File 3" for the third.
QString TFileJoiner::ExpandJoinerMarker(const QString &marker) const
{
    QString out = marker;
    return out.replace(u'#', QString::number(joiner_files_handled));
}

// Commits the current output and names the next without creating it, so a folder whose sources all
// prove unreadable leaves no empty file. has_saved records that a name has been chosen.
void TFileJoiner::StartNextJoinerFile(std::int32_t number)
{
    (void)Finish();
    has_saved = true;
    current_joiner_rec.create_bytes = 0;
    current_joiner_rec.create_file_num = number;
    QString folder = current_folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (number == 0 && !current_filename.isEmpty() && joiner_settings.one_file_per_folder)
        current_joiner_rec.create_filename = folder + current_filename + QStringLiteral(".txt");
    else
        current_joiner_rec.create_filename =
            folder + QString::number(number) + QStringLiteral(".txt");
}

// Mirrors an input folder below the output folder and starts its first output. With "/in" and
// "/out", "/in/a/b" leads to "/out/a/b/0.txt", or with one file per folder to "/out/a/b.txt". The
// base folder itself, or a folder outside it, maps to the output folder.
void TFileJoiner::CreateDirStructure(const QString &folderName)
{
    current_filename.clear();
    const QString base = lx::files::WithoutTrailingSlash(joiner_settings.base_input_dir);
    QString relative = folderName.startsWith(base) ? folderName.mid(base.size()) : QString();
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    while (relative.endsWith(u'/'))
        relative.chop(1);
    const QString out = lx::files::WithoutTrailingSlash(joiner_settings.base_output_dir);
    if (relative.isEmpty()) {
        current_folder = out;
    } else {
        current_folder = out + u'/' + relative;
        if (joiner_settings.one_file_per_folder) {
            const qsizetype slash = current_folder.lastIndexOf(u'/');
            current_filename = current_folder.mid(slash + 1);
            current_folder = current_folder.left(slash + 1);
        }
        QDir().mkpath(current_folder);
    }
    StartNextJoinerFile(0);
}

bool TFileJoiner::openOutput()
{
    const QString name = current_joiner_rec.create_filename;
    m_out = std::make_unique<lx::AtomicFileWriter>();
    m_filesInOutput = 0;
    m_pending.resize(0);
    if (!m_out->Open(name))
        return false;
    // An existing file of this name is copied in first, so the new text is added after its
    // content. This relies on the old file staying readable after the writer has opened.
    QFile old(name);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return false;
        QByteArray block;
        for (;;) {
            block = old.read(1 << 20);
            if (block.isEmpty())
                break;
            if (!write(block))
                return false;
        }
        // A failed read also gives an empty block. Without this test, a half-read old file would
        // be replaced by its first part.
        if (old.error() != QFileDevice::NoError)
            return false;
    }
    return true;
}

// Collects small pieces and passes them on together. A piece that no longer fits goes straight to
// the writer, but only after the pending bytes, which keeps the order. True may mean merely
// buffered, so a disk error can surface at a later write or in Finish.
bool TFileJoiner::write(QByteArrayView bytes)
{
    if (m_pending.size() + bytes.size() <= kPendingBytes) {
        m_pending.append(bytes);
        return true;
    }
    return flushPending() && m_out->Write(bytes);
}

bool TFileJoiner::flushPending()
{
    if (!m_pending.isEmpty()) {
        if (!m_out->Write(m_pending))
            return false;
        m_pending.resize(0);
    }
    return true;
}

void TFileJoiner::fail()
{
    failed_output = current_joiner_rec.create_filename;
    if (m_out)
        m_out->Cancel();
    m_out.reset();
    m_pending.resize(0);
    // The cancelled output's sources no longer count as joined: with 12 handled and 5 of them in
    // this output, 7 remain.
    joiner_files_handled -= m_filesInOutput;
    m_filesInOutput = 0;
}

// Commits the open output, if there is one. Without one it returns true, so it may be called
// repeatedly.
bool TFileJoiner::Finish()
{
    if (!m_out)
        return true;
    if (!flushPending() || !m_out->Commit()) {
        // Buffered bytes may come from several sources, so the last one added is named.
        failed_source = m_lastSource;
        fail();
        return false;
    }
    m_out.reset();
    m_filesInOutput = 0;
    return true;
}

void TFileJoiner::AddToJoinerFile(const TFileAndDirSearchRec &file)
{
    if (Failed())
        return;
    QByteArray bytes;
    if (!readSource(file, bytes)) {
        not_read.append(file.FullName);
        return;
    }
    // No folder event has chosen an output yet, so the first source starts one in the base output
    // folder.
    if (!has_saved) {
        current_folder = joiner_settings.base_output_dir;
        StartNextJoinerFile(current_joiner_rec.create_file_num);
    }
    // Sources read as 8-bit pass byte for byte; sources read as Unicode (a byte-order mark,
    // or UTF-8 beyond ASCII) are written in the outputs' code page, or not joined when it
    // cannot hold their characters.
    const bool unicode = lx::text::DetectBom(bytes) != lx::text::Bom::None ||
                         (!lx::text::IsPlainAscii(bytes) && lx::text::IsValidUtf8(bytes));
    if (unicode) {
        bool lossy = false;
        const QString text = DecodeTextBytes(bytes, code_page);
        bytes = lx::text::EncodeCodePage(text, code_page, &lossy);
        // Checked before the output is touched, so a refused source leaves neither a marker nor a
        // gap in the numbering.
        if (lossy) {
            not_encodable.append(file.FullName);
            return;
        }
    }
    bytes = LinesWithCRLF(bytes);

    // Sources are never split. With a limit of 1000 and 900 bytes written, a source of 200 goes to
    // the next output. The size is taken after the line ends were converted, since that can
    // lengthen the text; the marker is not part of this sum.
    if (!joiner_settings.one_file_per_folder &&
        std::int64_t(bytes.size()) + current_joiner_rec.create_bytes > joiner_settings.max_size)
        StartNextJoinerFile(current_joiner_rec.create_file_num + 1);
    // Starting the next output commits the previous one, which may just have failed.
    if (Failed())
        return;
    if (!m_out && !openOutput()) {
        failed_source = file.FullName;
        fail();
        return;
    }
    // Counted before the marker is made, because the marker shows this number; fail() takes the
    // count back if writing fails.
    ++joiner_files_handled;
    ++m_filesInOutput;
    m_lastSource = file.FullName;
    const QByteArray marker =
        lx::text::EncodeCodePage(ExpandJoinerMarker(joiner_settings.eot), code_page) +
        QByteArrayLiteral("\r\n");
    if (!write(marker) || !write(bytes)) {
        failed_source = file.FullName;
        fail();
        return;
    }
    current_joiner_rec.create_bytes += marker.size() + bytes.size();
}

// Runs the whole join and returns the number of files found, not the number joined; the joiner's
// own fields tell what was left out or failed. Both callbacks may be empty.
int RunJoiner(TFileAndDirIterator &walker, TFileJoiner &joiner,
              const std::function<void(const QString &)> &status,
              const std::function<void(int)> &progress)
{
    walker.Clear();
    walker.HeadDir = joiner.joiner_settings.base_input_dir;
    walker.FileMask = joiner.joiner_settings.filemask;
    walker.SubFolders = joiner.joiner_settings.sub_folders_too;
    walker.OnFoundDir = [&](const QString &dir) {
        if (status)
            status(dir);
    };
    walker.OnProcessingAFolder = [&](const QString &dir, int files) {
        // Folders without matching files are passed over, so no empty folders appear in the
        // mirrored structure.
        if (files <= 0 || global_panic_state != 0)
            return;
        if (status)
            status(dir);
        // This must happen before the folder's files arrive, as it decides which output they go
        // to.
        if (joiner.joiner_settings.create_same_structure)
            joiner.CreateDirStructure(dir.endsWith(u'/') ? dir.chopped(1) : dir);
    };
    walker.OnProcessingAFile = [&](const TFileAndDirSearchRec &file) {
        joiner.AddToJoinerFile(file);
        if (joiner.Failed())
            walker.Stop();
    };
    walker.OnFilesProgress = [&](int percent) {
        if (progress)
            progress(percent);
        return true;
    };
    const int found = walker.IterateFindingFiles();
    if (found > 0)
        walker.ProcessAllFilesFound();
    (void)joiner.Finish();
    // The handlers refer to this call's parameters, so they are removed before it returns; a later
    // walk would otherwise call into objects that may be gone.
    walker.OnFoundDir = nullptr;
    walker.OnProcessingAFolder = nullptr;
    walker.OnProcessingAFile = nullptr;
    walker.OnFilesProgress = nullptr;
    return found;
}

} // namespace dossierkit
