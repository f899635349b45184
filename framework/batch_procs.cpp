#include "framework/batch_procs.h"

#include "platform/resources/resources.h"

#include <memory>

TBatchProceduresRec global_batch_rec;

namespace {
std::unique_ptr<TDummy> g_dummy;
} // namespace

// Makes the name end in ext (compared without case), appending it when it does not.
static QString ensureFileHasExtension(const QString &name, const QString &ext)
{
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

void BatchZipFilename(const QString &name)
{
    QString zipName = name;
    if (zipName.isEmpty())
        zipName = lx::FormatRes(u"_LXBatchXZipname", {name});
    global_batch_rec.ZipShortFilename = ensureFileHasExtension(zipName, QStringLiteral(".zip"));
}

namespace lx {
void InitBatchProcs()
{
    g_dummy = std::make_unique<TDummy>();
    TDummy *d = g_dummy.get();
    global_batch_rec.OnBatchFileNameAndMaxN = [d](const QString &a, const QString &b,
                                                  std::int32_t n) { d->Fred(a, b, n); };
    global_batch_rec.OnProgressing = [d](std::int32_t n) { d->Jim(n); };
    global_batch_rec.OnZippingASection = [d](std::int32_t a, std::int32_t b, bool c, bool e) {
        d->Wally(a, b, c, e);
    };
}

void FinaliseBatchProcs()
{
    global_batch_rec = TBatchProceduresRec{};
    g_dummy.reset();
}
} // namespace lx
