#include "platform/files/source_text_insertion.h"

#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

#include <algorithm>

namespace lx::files {

bool InsertedIntoSourceText(const QString &fileName, QList<TextInsertion> pieces, qint64 *newSize,
                            QString *error)
{
    QByteArray old;
    if (!ReadFileBytes(fileName, old, qint64(1) << 31)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(DisplayName(fileName));
        return false;
    }
    std::stable_sort(
        pieces.begin(), pieces.end(),
        [](const TextInsertion &a, const TextInsertion &b) { return a.offset < b.offset; });
    if (!pieces.isEmpty() && (pieces.front().offset < 0 || pieces.back().offset > old.size())) {
        if (error)
            *error = QStringLiteral("an insertion lies outside %1").arg(DisplayName(fileName));
        return false;
    }
    AtomicFileWriter out;
    if (!out.Open(fileName, error))
        return false;
    qint64 at = 0;
    qint64 written = 0;
    bool ok = true;
    for (const TextInsertion &p : pieces) {
        ok = ok && out.Write(QByteArrayView(old).sliced(at, p.offset - at)) && out.Write(p.bytes);
        written += (p.offset - at) + p.bytes.size();
        at = p.offset;
    }
    ok = ok && out.Write(QByteArrayView(old).sliced(at));
    written += old.size() - at;
    if (!ok || !out.Commit(error)) {
        out.Cancel();
        return false;
    }
    if (newSize)
        *newSize = written;
    return true;
}

} // namespace lx::files
