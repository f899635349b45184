#pragma once

// The whole text of one text file, loaded and saved in the file's own encoding (what the
// converter's plain string list loads and saves). The text is held as one string with its line ends
// as they were (CR LF, LF or CR), so that a load and a save change nothing.
//
// Loading decodes through the one whole-text loader (platform/text/text_loader.h): a byte-order
// mark selects UTF-8, UTF-16 LE or UTF-16 BE; a file without one is read as UTF-8 when it is
// well-formed UTF-8, otherwise in the 8-bit code page set on the list (Linux has no system code
// page; the suite's setting, default Windows-1252). The plain save writes the text back in the
// encoding of the last load.

#include "platform/text/text_loader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lx {

class PlainTextFile
{
public:
    // The largest file LoadFromFile reads (256 MiB); larger files fail to load.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

    PlainTextFile() = default;
    virtual ~PlainTextFile() = default;

    // Replaces the text by the file's. False, with the reason in *reason and the list emptied,
    // when the file is missing, a folder, unreadable, over kMaxFileBytes or UTF-16 of odd
    // length. Characters that cannot be decoded become U+FFFD and are counted (Undecodable).
    [[nodiscard]] bool LoadFromFile(const QString &fileName, QString *reason = nullptr);
    // Replaces the text by the decoded bytes of a file's content (the rules of LoadFromFile).
    [[nodiscard]] bool LoadFromBytes(const QByteArray &bytes, QString *reason = nullptr);

    // The plain save of text (the whole text when not given) in Encoding(). When the 8-bit
    // page lacks a character of the text, or nothing was loaded, the file is written as UTF-16
    // LE with a byte-order mark instead, and *note says why. The write is atomic.
    [[nodiscard]] bool SaveToFile(const QString &fileName, QString *reason = nullptr,
                                  QString *note = nullptr) const;
    [[nodiscard]] bool SaveTextToFile(const QString &fileName, QStringView text,
                                      QString *reason = nullptr, QString *note = nullptr) const;
    // Writes text as UTF-16 LE with a byte-order mark (atomic).
    [[nodiscard]] static bool SaveAsUtf16LE(const QString &fileName, QStringView text,
                                            QString *reason = nullptr);

    const QString &Text() const { return m_text; }
    // Replaces the text; the raw bytes of the last load no longer describe it.
    void SetText(QString text);
    QString TakeText();
    void Clear();

    TextFileEncoding Encoding() const { return m_encoding; }
    int CodePage() const { return m_codePage; }
    // The encoding (and, for EightBit, the code page) that the plain save uses from now on.
    void SetEncoding(TextFileEncoding encoding, int codePage = 0);

    // The 8-bit code page for files without a byte-order mark that are not UTF-8.
    int EightBitCodePage() const { return m_eightBitPage; }
    void SetEightBitCodePage(int codePage) { m_eightBitPage = codePage; }

    // Characters of the last load that could not be decoded.
    std::int64_t Undecodable() const { return m_undecodable; }

    // Whether loads keep the file's bytes (for decoding them again in another code page).
    void SetKeepingRawBytes(bool keep) { m_keepRaw = keep; }
    // The file's own bytes when the text came from a file without a byte-order mark and has
    // not been replaced since; null otherwise.
    const QByteArray *RawBytes() const { return m_rawValid ? &m_raw : nullptr; }

private:
    bool loadCopying(QFile &f, const QString &fileName, QString *reason);
    bool loadInPlace(QFile &f, const QString &fileName, QString *reason);

    QString m_text;
    QByteArray m_raw;
    TextFileEncoding m_encoding = TextFileEncoding::None;
    int m_codePage = 0;
    int m_eightBitPage = 1252;
    std::int64_t m_undecodable = 0;
    bool m_keepRaw = false;
    bool m_rawValid = false;
};

} // namespace lx

// The list is to be saved as UTF-16 (LE with a byte-order mark) from now on.
void ConvertedStringlistToUnicode(lx::PlainTextFile &list);
