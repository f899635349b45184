#pragma once

// Writing a whole file so that a failure can never leave a half-written target: the bytes go
// to a new temporary file in the target's folder, which is renamed over the target once
// complete (and synced to disk first when it replaces an existing file). An existing target keeps
// its permission bits (and, where allowed, its owner); a symbolic link is followed and its final
// target replaced, so the link stays a link.

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

namespace lx {

// Writes the parts one after another as the whole new content of fileName. False (with a
// reason in *error) when the target is a folder, the folder is missing or unwritable, or any
// write fails; the old file is then untouched and no temporary file is left.
[[nodiscard]] bool SaveFileAtomically(const QString &fileName, const QList<QByteArrayView> &parts,
                                      QString *error = nullptr);

// Hands the bytes of a file to the writer, piece by piece; false stops the write.
using ChunkSink = std::function<bool(QByteArrayView)>;
// Writes what produce hands to its sink as the whole new content of fileName, with the same
// guarantees. When produce returns false the write is abandoned (the old file stays).
[[nodiscard]] bool SaveFileAtomically(const QString &fileName,
                                      const std::function<bool(const ChunkSink &)> &produce,
                                      QString *error = nullptr);

// Hands write a seekable device over the new file (for writers that go back to fill in a
// header), with the same guarantees: the target takes the new content only when write returns
// true and every byte reached the file.
[[nodiscard]] bool SaveFileAtomically(const QString &fileName,
                                      const std::function<bool(QIODevice &)> &write,
                                      QString *error = nullptr);

// Writes a file front to back through its descriptor. With startWriteback (for a file that is
// synced to disk before it takes its name) the writeback of every few megabytes starts as they
// are complete: the disk works while the rest is produced, and the sync only waits for the last
// part. Without it the file is left to the kernel.
class StreamingWriter
{
public:
    StreamingWriter() = default;
    StreamingWriter(int fd, bool startWriteback) : m_fd(fd), m_startWriteback(startWriteback) {}
    // False when a write fails; errno tells why.
    [[nodiscard]] bool write(QByteArrayView bytes);

private:
    static constexpr qint64 kWritebackStep = qint64(8) << 20;
    int m_fd = -1;
    bool m_startWriteback = false;
    qint64 m_written = 0;
    qint64 m_started = 0;
};

// A file written bit by bit with the same guarantees: Open makes the temporary file, Write adds
// to it, Commit gives it the target's name (synced first when it replaces a file), Cancel (or
// destroying it uncommitted) removes it and leaves the target as it was.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // False (with a reason in *error) when the target is a folder or no file can be made
    // beside it.
    [[nodiscard]] bool Open(const QString &fileName, QString *error = nullptr);
    // Appends the bytes; false when the write fails (Commit then fails too).
    [[nodiscard]] bool Write(QByteArrayView bytes);
    // The temporary file's descriptor, for writers that need the file itself; a failure of
    // theirs is told through Fail.
    int Handle() const { return m_fd; }
    void Fail(int err);
    [[nodiscard]] bool Commit(QString *error = nullptr);
    void Cancel();

private:
    QString m_target;
    QByteArray m_targetBytes;
    QByteArray m_tmpName;
    int m_fd = -1;
    StreamingWriter m_stream;
    int m_err = 0;
    bool m_exists = false;
    unsigned m_oldMode = 0;
    unsigned m_oldUid = 0;
    unsigned m_oldGid = 0;
};

// Writes a file that does not exist yet straight under its name, with no temporary file: the
// cheap form for the many new files of one run. A name that exists (a file, a link, a folder)
// goes through SaveFileAtomically instead, so an existing file is replaced whole or not at
// all. A failed write removes the new file and gives false (with a reason in *error).
[[nodiscard]] bool SaveNewFileOrReplace(const QString &fileName, const QList<QByteArrayView> &parts,
                                        QString *error = nullptr);

// The path a write to fileName replaces: fileName itself, or the final target of a symbolic
// link (also of a dangling one).
QString ResolvedWriteTarget(const QString &fileName);

} // namespace lx
