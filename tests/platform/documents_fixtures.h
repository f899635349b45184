#pragma once

// The office-made reader fixtures (tests/data/documents, made from sample.html) and the damage
// checks the document readers share.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <random>

namespace lx_test_documents {

inline QString FixturePath(const char *name)
{
    return QStringLiteral(LX_SOURCE_DIR "/tests/data/documents/") + QLatin1String(name);
}

inline QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

inline QByteArray FixtureBytes(const char *name)
{
    return FileBytes(FixturePath(name));
}

inline void WriteFileBytes(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A compound file holding the given streams.
inline QByteArray CompoundFile(const QList<QPair<const char *, QByteArray>> &streams)
{
    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *file = gsf_outfile_msole_new(memory);
    for (const auto &[name, bytes] : streams) {
        GsfOutput *child = gsf_outfile_new_child(file, name, FALSE);
        gsf_output_write(child, static_cast<size_t>(bytes.size()),
                         reinterpret_cast<const guint8 *>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(file));
    g_object_unref(file);
    const QByteArray out(
        reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
        static_cast<qsizetype>(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

// A main part of a ".docx" document (word/document.xml) whose body holds the given XML; its
// root declares the prefixes w (word processing) and mc (markup compatibility).
inline QByteArray DocxMainPart(const QByteArray &body)
{
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
           "main\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<w:body>" +
           body + "</w:body></w:document>";
}

// The text of sample.html as a reader gives it: paragraphs on lines, table rows on lines with
// their cells joined by tabs, the hyperlink's text kept, the blank page an empty line. Checked
// by hand against the words of antiword, catdoc, docx2txt and pandoc.
inline QString SampleText()
{
    return QStringLiteral(
        "The first page opens with plain English text and some accents: café, naïve, Ångström, "
        "señor, Łódź.\r\n"
        "“Curly quotes” and ‘single ones’ sit beside an em dash — and an en dash – in one "
        "line.\r\n"
        "Greek: Καλημέρα κόσμε. Cyrillic: Добрый день, мир. Chinese: 你好世界。\r\n"
        "A link to the corpus page ends this paragraph.\r\n"
        "Word\tCount\tLanguage\r\n"
        "house\t12\tEnglish\r\n"
        "maison\t7\tFrench\r\n"
        "\r\n"
        "The third page follows a blank page and still holds text: zebra yonder xylophone.\r\n"
        "Its last line says goodbye: αντίο, до свидания, 再见.\r\n");
}

// Damaged copies of a fixture: every truncation, then seeded byte changes. A reader must
// either fail with a reason and no text, or succeed; a truncated copy that succeeds must give
// the whole text (only bytes past the end were cut), never a part of it.
template <typename Read>
void ExpectCleanOnDamage(const QByteArray &whole, const QString &wholeText, Read read,
                         int flips = 2000)
{
    QString text;
    QString error;
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const bool ok = read(whole.left(n), text, error);
        if (ok) {
            EXPECT_EQ(text, wholeText) << "cut at " << n;
        } else {
            EXPECT_FALSE(error.isEmpty()) << "cut at " << n;
            EXPECT_TRUE(text.isEmpty()) << "cut at " << n;
        }
    }
    std::mt19937 random(4242);
    for (int i = 0; i < flips; ++i) {
        QByteArray damaged = whole;
        for (int k = 0; k < 1 + i % 4; ++k)
            damaged[static_cast<qsizetype>(random() % damaged.size())] =
                static_cast<char>(random() % 256);
        if (!read(damaged, text, error)) {
            EXPECT_FALSE(error.isEmpty()) << "flips " << i;
            EXPECT_TRUE(text.isEmpty()) << "flips " << i;
        }
    }
}

} // namespace lx_test_documents
