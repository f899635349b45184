#include "programs/dossierkit/lemma_list.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/globals.h"
#include "platform/text/char_types.h"
#include "platform/text/utf16_text.h"
#include "programs/dossierkit/text_reading.h"

#include <QHash>

namespace dossierkit {

bool IsUnacceptableLemmaEntry(const QString &text)
{
    const lx::text::CharTypeTable &kinds = lx::text::CharTypesOfLocale(1033);
    bool open = false, close = false;
    for (const QChar c : text) {
        if (c == u'<')
            open = true;
        else if (c == u'>')
            close = true;
        else if (!(kinds[c.unicode()] & lx::text::C1_ALPHA))
            return true;
    }
    return open != close;
}

void THeadWordStringlistWithSubStringlist::AddLemmaPair(const QString &headWord,
                                                        const QString &form, std::int64_t times)
{
    if (headWord == form)
        return;
    TVariantsSubClass &entry = m_entries[headWord];
    entry.headword_freq += times;
    entry.sub_strings[form] += times;
}

std::int64_t THeadWordStringlistWithSubStringlist::HeadWordFreq(const QString &headWord) const
{
    const auto it = m_entries.constFind(headWord);
    return it == m_entries.cend() ? 0 : it->headword_freq;
}

std::int64_t THeadWordStringlistWithSubStringlist::VariantFreq(const QString &headWord,
                                                               const QString &form) const
{
    const auto it = m_entries.constFind(headWord);
    return it == m_entries.cend() ? 0 : it->sub_strings.value(form);
}

QStringList THeadWordStringlistWithSubStringlist::OutputLines() const
{
    QStringList lines;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const QString &head = it.key();
        if (head.isEmpty() || it->headword_freq < minimum_headword_Freq ||
            IsUnacceptableLemmaEntry(head))
            continue;
        QStringList forms;
        for (auto f = it->sub_strings.cbegin(); f != it->sub_strings.cend(); ++f)
            if (f.value() >= min_variant_freq && !IsUnacceptableLemmaEntry(f.key()))
                forms.append(f.key());
        if (!forms.isEmpty())
            lines.append(head + QStringLiteral(" -> ") + forms.join(u','));
    }
    return lines;
}

int THeadWordStringlistWithSubStringlist::ProcessAndSaveToFile(const QString &fileName) const
{
    const QStringList lines = OutputLines();
    return lx::SaveLinesAsUtf16(fileName, lines) ? int(lines.size()) : -1;
}

bool SplitLemmaContext(const QString &text, LemmaContext &context, bool halvesMayBeEmpty)
{
    const QString t = text.trimmed();
    const qsizetype star = t.indexOf(u'*');
    if (star < 0)
        return false;
    context.left = t.left(star);
    context.right = t.mid(star + 1);
    return halvesMayBeEmpty || (!context.left.isEmpty() && !context.right.isEmpty());
}

QStringView LemmaContextValueIn(const LemmaContext &context, QStringView element)
{
    if (context.left.isEmpty() || context.right.isEmpty())
        return {};
    const qsizetype l = element.indexOf(context.left);
    if (l < 0)
        return {};
    const qsizetype from = l + context.left.size();
    const qsizetype r = element.indexOf(context.right, from);
    if (r < 0)
        return {};
    return element.sliced(from, r - from).trimmed();
}

namespace {

// A key of three parts, each after its length in two code units, so that no two finds share
// one whatever characters they hold.
void appendPart(QString &key, QStringView part)
{
    key.append(QChar(char16_t(part.size() & 0xFFFF)));
    key.append(QChar(char16_t(quint64(part.size()) >> 16)));
    key.append(part);
}

QStringView takePart(QStringView &key)
{
    const qsizetype size = qsizetype(key[0].unicode()) | (qsizetype(key[1].unicode()) << 16);
    const QStringView part = key.sliced(2, size);
    key = key.sliced(2 + size);
    return part;
}

} // namespace

void LemmaListRun::ScanText(QStringView text)
{
    // Each head word, extra value and form as found, with its count: most words come again and
    // again, so each distinct find is upper-cased and listed once per text.
    QHash<QString, std::int64_t> found;
    QString key;
    qsizetype pos = 0;
    ThrottledYield yield;
    for (;;) {
        const qsizetype l = text.indexOf(markup.left, pos);
        if (l < 0)
            break;
        yield();
        const qsizetype r = text.indexOf(markup.right, l + 1);
        if (r < 0) {
            pos = l + 1;
            continue;
        }
        const qsizetype from = l + markup.left.size();
        const QStringView element = text.sliced(from, r + markup.right.size() - from);
        const QStringView head = LemmaContextValueIn(attribute, element);
        const QStringView form = LemmaContextValueIn(word, element);
        if (!head.isEmpty() && !form.isEmpty()) {
            key.resize(0);
            appendPart(key, head);
            appendPart(key, LemmaContextValueIn(extraAttribute, element));
            appendPart(key, form);
            ++found[key];
        }
        pos = l + markup.left.size() + 1;
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        QStringView parts = it.key();
        const QStringView head = takePart(parts);
        const QStringView extra = takePart(parts);
        const QStringView form = takePart(parts);
        lemma_pairs.AddLemmaPair(
            head.toString().toUpper(),
            (extra.isEmpty() ? QString() : u'<' + extra.toString() + u'>').toUpper() +
                form.toString().toUpper(),
            it.value());
    }
}

void LemmaListRun::FileAndDirIteratorLemmaFileProcessingAFile(const TFileAndDirSearchRec &file)
{
    if (onFile)
        onFile(file.FullName);
    QString text;
    if (!ReadTextWithCRLF(file, text, fallback_code_page)) {
        notRead.append(file.FullName);
        return;
    }
    ScanText(text);
}

int LemmaListRun::Run(TFileAndDirIterator &walker, const QString &folder, const QString &fileMask)
{
    lemma_pairs.Clear();
    notRead.clear();
    walker.Clear();
    walker.FileMask = fileMask;
    walker.HeadDir = folder;
    walker.SubFolders = true;
    walker.OnProcessingAFile = [this](const TFileAndDirSearchRec &f) {
        FileAndDirIteratorLemmaFileProcessingAFile(f);
    };
    const int found = walker.IterateFindingFiles();
    if (found > 0)
        walker.ProcessAllFilesFound();
    return found;
}

} // namespace dossierkit
