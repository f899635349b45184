/*
 * Fills and reads the one global batch record: its zip name, its numbered subfolders and its
 * default event handlers. InitBatchProcs() has to run before the three handlers it sets are
 * called, and FinaliseBatchProcs() returns the record to its defaults.
 */
#include "framework/batch_procs.h"

#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/system/native_names.h"

#include <memory>

TBatchProceduresRec global_batch_rec;

namespace {
std::unique_ptr<TDummy> g_dummy;
} // namespace

namespace {
const QString kZipExt = QStringLiteral(".zip");
// Room kept after the stem for "_<section>.zip".
constexpr int kZipEndingBytes = 16;
} // namespace

void BatchZipFilename(const QString &name)
{
    QString stem = name;
    if (stem.endsWith(kZipExt, Qt::CaseInsensitive))
        stem.chop(kZipExt.size());
    // A stem shortened by 16 bytes still fits the longest int32 section number, as
    // "_2147483647.zip" takes 15.
    stem = lx::AcceptableFilename(stem, lx::FormatRes(u"_LXBatchXZipname", {QString()}),
                                  lx::kMaxFileNameBytes - kZipEndingBytes);
    global_batch_rec.ZipShortFilename = stem + kZipExt;
}

QString BatchSubfolderOf(std::int32_t s)
{
    return lx::files::WithoutTrailingSlash(global_batch_rec.BatchRootFolder) + u'/' +
           QString::number(s) + QString::fromUtf16(kBatchSubfolderEnding);
}

QString BatchZipStem()
{
    QString stem = global_batch_rec.ZipShortFilename;
    if (stem.endsWith(kZipExt, Qt::CaseInsensitive))
        stem.chop(kZipExt.size());
    return stem;
}

namespace lx {
void InitBatchProcs()
{
    g_dummy = std::make_unique<TDummy>();
    TDummy *d = g_dummy.get();
    // The handlers keep a plain pointer to the dummy, which g_dummy owns, so it must live as long
    // as they do.
    global_batch_rec.OnBatchFileNameAndMaxN = [d](const QString &a, const QString &b,
                                                  std::int32_t n) { d->Fred(a, b, n); };
    global_batch_rec.OnProgressing = [d](std::int32_t n) { d->Jim(n); };
    global_batch_rec.OnZippingASection = [d](std::int32_t a, std::int32_t b, bool c, bool e) {
        d->Wally(a, b, c, e);
    };
}

void FinaliseBatchProcs()
{
    // The record goes first, so that no handler is left pointing at a freed dummy.
    global_batch_rec = TBatchProceduresRec{};
    g_dummy.reset();
}
} // namespace lx
