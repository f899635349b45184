// The text tag handler on 100 MB of generated tagged text (elements, comments, entities,
// sentences of the words in /usr/share/dict/american-english, fixed seed), in 2 MiB UTF-16
// chunks: 10 keep tags (section and media ones among them), 5 exclude tags, 20 entities, one
// unwanted-tag pair, sentence ends and mid-word punctuation. Reports MB/s of source text per
// step and for the whole set, and the time of chunks built on the search traps (paragraph
// openings without closings, full stops without letters) against a normal chunk.
//
//   tag_handler_bench [--mb N] [--words FILE]

#include "bench/bench_support.h"
#include "framework/tag_handling_general.h"
#include "platform/text/char_types.h"
#include "runtime/section_starts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
using lxbench::Rng;

QStringList loadWords(const QString &file)
{
    QFile f(file);
    QStringList words;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty() && !line.contains('\''))
                words.append(QString::fromUtf8(line));
    if (words.isEmpty())
        words = {QStringLiteral("text"), QStringLiteral("word"), QStringLiteral("Corpus")};
    return words;
}

const char16_t *const kEntities[20] = {u"&amp;",  u"&lt;",     u"&gt;",    u"&quot;",   u"&apos;",
                                       u"&nbsp;", u"&mdash;",  u"&ndash;", u"&eacute;", u"&egrave;",
                                       u"&uuml;", u"&ouml;",   u"&auml;",  u"&szlig;",  u"&copy;",
                                       u"&reg;",  u"&hellip;", u"&lsquo;", u"&rsquo;",  u"&euro;"};
const char16_t kEntityChars[20] = {u'&',   u'<', u'>',   u'"',   u'\'',  0xA0,  0x2014,
                                   0x2013, 0xE9, 0xE8,   0xFC,   0xF6,   0xE4,  0xDF,
                                   0xA9,   0xAE, 0x2026, 0x2018, 0x2019, 0x20AC};

// One chunk of about n characters of tagged text.
QString makeChunk(Rng &rng, const QStringList &words, qsizetype n)
{
    static const char16_t *const opens[] = {u"<p>",       u"<s n=12>", u"<hi rend=it>",
                                            u"<lb/>",     u"<head>",   u"<img src=a.png>",
                                            u"<w pos=NN>"};
    static const char16_t *const closes[] = {u"</p>",    u"</s>", u"</hi>", u"",
                                             u"</head>", u"",     u"</w>"};
    QString s;
    s.reserve(n + 256);
    while (s.size() < n) {
        const int r = rng.below(100);
        if (r < 6) {
            const int t = rng.below(7);
            s += QString::fromUtf16(opens[t]);
            s += words[rng.below(int(words.size()))];
            s += QString::fromUtf16(closes[t]);
            s += u' ';
        } else if (r < 7) {
            s += QStringLiteral("<!-- note ") + words[rng.below(int(words.size()))] +
                 QStringLiteral(" --> ");
        } else if (r < 8) {
            s += QStringLiteral("<note>") + words[rng.below(int(words.size()))] +
                 QStringLiteral("</note> ");
        } else if (r < 11) {
            s += QString::fromUtf16(kEntities[rng.below(20)]);
            s += u' ';
        } else {
            QString w = words[rng.below(int(words.size()))];
            if (r < 16)
                w[0] = w[0].toUpper();
            s += w;
            const int p = rng.below(20);
            s += p == 0   ? QStringLiteral(". ")
                 : p == 1 ? QStringLiteral("? ")
                 : p == 2 ? QStringLiteral(", ")
                 : p == 3 ? QStringLiteral("-well ")
                          : QStringLiteral(" ");
        }
    }
    s.truncate(n);
    return s;
}

using Clock = std::chrono::steady_clock;

struct Steps
{
    double exclude = 0, keep = 0, entities = 0, unwanted = 0, sentences = 0, midword = 0, kinds = 0;
};

void runChunk(TTextTagHandler &h, const QString &chunk, std::vector<char16_t> &buf,
              std::vector<std::uint16_t> &kinds, Steps &t)
{
    const qsizetype n = chunk.size();
    buf.assign(reinterpret_cast<const char16_t *>(chunk.utf16()),
               reinterpret_cast<const char16_t *>(chunk.utf16()) + n);
    kinds.assign(n + 2, 0);
    auto t0 = Clock::now();
    lx::text::GetStringTypes(0x409, chunk, kinds.data());
    auto lap = [&](double &acc) {
        const auto now = Clock::now();
        acc += std::chrono::duration<double>(now - t0).count();
        t0 = now;
    };
    lap(t.kinds);
    h.CheckBufferForTagFileMarkup(ttho_exclude, false, 1, buf.data(), kinds.data(), 1000, 0, n);
    lap(t.exclude);
    h.CheckBufferForTagFileMarkup(ttho_keep, true, 1, buf.data(), kinds.data(), 1000, 0, n);
    h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, buf.data(), kinds.data(), 1000, 0, n);
    lap(t.keep);
    h.CheckBufferForTranslationTags(buf.data(), kinds.data(), n);
    lap(t.entities);
    h.MarkUnwantedTags(u'<', u'>', buf.data(), kinds.data(), n, true, 1000);
    lap(t.unwanted);
    h.AutoMarkSentenceEnds(buf.data(), kinds.data(), true, 1000, n);
    lap(t.sentences);
    TTextTagHandler::BlankOutMidWordPunctuation(buf.data(), kinds.data(), 0x10, 0x104, n, true);
    lap(t.midword);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 megabytes = 100;
    QString wordsFile = QStringLiteral("/usr/share/dict/american-english");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--words") == 0)
            wordsFile = QString::fromLocal8Bit(argv[++i]);
    }
    const QStringList words = loadWords(wordsFile);
    TTextTagHandler h(0x409, 1252);
    h.CharSize = 2;
    TSectionStartsList starts;
    h.BufsSectionStarts = &starts;
    for (const char16_t *tag :
         {u"<p>", u"</p>", u"<s *>", u"</s>", u"<hi *>", u"</hi>", u"<w *>", u"</w>"}) {
        TStoredTagRec r;
        r.tag = QString::fromUtf16(tag);
        h.Add(r);
    }
    TStoredTagRec head;
    head.tag = QStringLiteral("<head>");
    head.description = QStringLiteral("section");
    h.Add(head);
    TStoredTagRec img;
    img.tag = QStringLiteral("<img *>");
    img.isMediaTag = true;
    h.Add(img);
    h.PrepareKeepTags();
    TTagsToDeleteList *ex = const_cast<TTagsToDeleteList *>(&h.ExcludeTagList());
    for (const char16_t *tag :
         {u"<note>*</note>", u"<fw>*</fw>", u"<del>*</del>", u"<script>*</script>", u"<x */>"})
        ex->AddItemFromUserLine(QString::fromUtf16(tag));
    h.PrepareExcludeTags();
    TTagsToTranslateList entities(0x409, 1252);
    for (int i = 0; i < 20; ++i)
        entities.Add({kEntityChars[i], lx::text::CharTypesOfLocale(0)[kEntityChars[i]],
                      QString::fromUtf16(kEntities[i])});
    h.TakeTranslationTags(entities);

    constexpr qsizetype kChunkChars = 1 << 20; // 2 MiB of UTF-16
    const qint64 totalChars = megabytes * 1'000'000;
    Rng rng(20261217);
    std::vector<char16_t> buf;
    std::vector<std::uint16_t> kinds;
    Steps t;
    qint64 done = 0;
    double generation = 0;
    while (done < totalChars) {
        const auto g0 = Clock::now();
        const QString chunk =
            makeChunk(rng, words, std::min<qint64>(kChunkChars, totalChars - done));
        generation += std::chrono::duration<double>(Clock::now() - g0).count();
        runChunk(h, chunk, buf, kinds, t);
        starts.Clear();
        done += chunk.size();
    }
    const double mb = double(done) / 1e6;
    const auto row = [&](const char *name, double secs) {
        std::printf("%-28s %9.1f MB/s of text  (%6.2f GB/s of UTF-16)  %.3f s\n", name, mb / secs,
                    2 * mb / secs / 1000, secs);
    };
    std::printf("tag handler bench: %.1f MB of source text, %lld chunks of 2 MiB UTF-16\n", mb,
                static_cast<long long>((done + kChunkChars - 1) / kChunkChars));
    row("kinds (not a handler step)", t.kinds);
    row("exclude, 5 tags", t.exclude);
    row("keep, 10 tags (two passes)", t.keep);
    row("entities, 20", t.entities);
    row("unwanted tags, one pair", t.unwanted);
    row("sentence ends", t.sentences);
    row("mid-word punctuation", t.midword);
    const double whole = t.exclude + t.keep + t.entities + t.unwanted + t.sentences + t.midword;
    row("whole set", whole);

    // Trap chunks against a normal one.
    const QString normal = makeChunk(rng, words, kChunkChars);
    QString paragraphs;
    while (paragraphs.size() < kChunkChars)
        paragraphs += QStringLiteral("<note>ab cd ");
    paragraphs.truncate(kChunkChars);
    QString stops(kChunkChars - 2, u'.');
    stops += QStringLiteral(" a");
    for (const auto &[name, chunk] : {std::pair{"normal chunk", normal},
                                      std::pair{"exclude opening without closing", paragraphs},
                                      std::pair{"full stops without letters", stops}}) {
        Steps s;
        runChunk(h, chunk, buf, kinds, s);
        const double secs = s.exclude + s.keep + s.entities + s.unwanted + s.sentences + s.midword;
        std::printf("%-34s %.4f s\n", name, secs);
    }
    return 0;
}
