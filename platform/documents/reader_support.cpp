#include "platform/documents/reader_support.h"

#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/text/plain_text_file.h"

namespace lx::documents {

bool ReadDocumentBytes(const QString &fileName, QByteArray &bytes, QString &error)
{
    if (lx::files::ReadFileBytes(fileName, bytes, lx::PlainTextFile::kMaxFileBytes))
        return true;
    bytes.clear();
    error = QStringLiteral("cannot be read (or over 256 MiB)");
    return false;
}

bool StopAsked(ThrottledYield &yield, QString &error)
{
    yield();
    if (global_panic_state == 0)
        return false;
    error = QStringLiteral("stopped");
    return true;
}

} // namespace lx::documents
