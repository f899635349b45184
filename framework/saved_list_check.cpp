#include "framework/multi_tool_base.h"
#include "platform/zip/zip_archive.h"
#include "runtime/signatures.h"

namespace {
// A batch zip of the suite: a zip archive whose comment is "Lantro Batch file " and the
// results' extension. Gives that extension and the number of entries; false otherwise.
bool readBatchZip(const QString &fileName, QString *ext, qint64 *entries)
{
    lx::zip::ZipArchive archive;
    if (!archive.open(fileName))
        return false;
    const QString text = archive.comment();
    *entries = archive.entryCount();
    const QString prefix = QStringLiteral("Lantro Batch file ");
    if (!text.startsWith(prefix))
        return false;
    *ext = text.mid(prefix.size()).trimmed();
    if (ext->startsWith(QLatin1Char('.')))
        ext->remove(0, 1);
    return true;
}
} // namespace

bool IsASavedListOfTool(const QString &fileName, tool_type tool)
{
    TLX_MainFile_rec rec;
    rec.filename = fileName;
    if (IsALantrovex32BitFileForTool(rec, tool) && ToolTypeFromListType(rec.list_type) == tool)
        return true;
    QString ext;
    qint64 entries = 0;
    if (!readBatchZip(fileName, &ext, &entries) || entries <= 0)
        return false;
    // The batch holds results of a list kind that the tool makes.
    for (int kind = 0; kind < 64; ++kind) {
        const auto k = static_cast<TLantrovexList>(kind);
        if (k != lxlist::NoList && ToolTypeFromListType(k) == tool &&
            !DotlessDefaultExtFromListType(k).isEmpty() &&
            DotlessDefaultExtFromListType(k).compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
