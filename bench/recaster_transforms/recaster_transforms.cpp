// Times the converter's whole-text transforms, each over a fresh copy of one text held in
// memory (no file input or output), and prints the time, the speed in MB/s of UTF-16 text and
// the changes made, one line per transform.
//
//   recaster_transforms TEXT [WORDS [ONLY]]
//
// TEXT is read as UTF-8. WORDS (optional) holds one word a line for the 100 lemma pairs (the
// words of the perl peer's rules); otherwise the text's words ranked 51 to 150 are used. The
// lists are drawn from the text: the 10,000 most frequent words, the 1,000 most frequent pairs
// of adjacent words. ONLY, when given, runs only the transforms whose names hold it.

#include "runtime/scrambling.h"
#include "runtime/text/text_conversions.h"
#include "runtime/text/word_list_transforms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int fail(const char *text)
{
    std::fprintf(stderr, "recaster_transforms: %s\n", text);
    return 2;
}

// The keys of counts, most frequent first (then in order of the keys).
QStringList ranked(const QHash<QString, qsizetype> &counts)
{
    std::vector<std::pair<qsizetype, QString>> v;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        v.emplace_back(-it.value(), it.key());
    std::sort(v.begin(), v.end());
    QStringList out;
    for (const auto &p : v)
        out.append(p.second);
    return out;
}

// Only the transforms whose names hold this text run (all when it is empty).
QString onlyThese;

void run(const char *name, const QString &base, const std::function<qsizetype(QString &)> &f)
{
    if (!QString::fromLatin1(name).contains(onlyThese))
        return;
    QString text = base;
    text.detach();
    QElapsedTimer timer;
    timer.start();
    const qsizetype changes = f(text);
    const double s = timer.nsecsElapsed() / 1e9;
    const double mb = base.size() * 2 / 1e6;
    std::printf("%-34s %8.3f s %8.0f MB/s %12lld changes\n", name, s, mb / s,
                static_cast<long long>(changes));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return fail("usage: recaster_transforms TEXT [WORDS]");
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read the text");
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (argc > 3)
        onlyThese = QString::fromLocal8Bit(argv[3]);

    // Word and word-pair frequencies (lower case, letters and digits).
    QHash<QString, qsizetype> words;
    QHash<QString, qsizetype> pairs;
    {
        const QStringList lines = text.left(text.size() / 25 + 1).split(u'\n');
        static const QRegularExpression wordRe(QStringLiteral("[A-Za-z0-9]+"));
        for (const QString &line : lines) {
            QString previous;
            for (auto it = wordRe.globalMatch(line); it.hasNext();) {
                const QString w = it.next().captured().toLower();
                ++words[w];
                if (!previous.isEmpty())
                    ++pairs[previous + u' ' + w];
                previous = w;
            }
        }
    }
    const QStringList byFrequency = ranked(words);
    QStringList hundred;
    if (argc > 2) {
        QFile wf(QString::fromLocal8Bit(argv[2]));
        if (!wf.open(QIODevice::ReadOnly))
            return fail("cannot read the words");
        for (const QByteArray &w : wf.readAll().split('\n'))
            if (!w.trimmed().isEmpty())
                hundred.append(QString::fromUtf8(w.trimmed()));
    } else {
        hundred = byFrequency.mid(50, 100);
    }
    const auto lemmaPairs = [](const QStringList &variants) {
        QList<TLemmaPair> out;
        for (const QString &v : variants)
            out.append({v.toUpper() + QStringLiteral("_X"), v});
        return out;
    };
    const QList<TLemmaPair> lemmas100 = lemmaPairs(hundred);
    const QList<TLemmaPair> lemmas10k = lemmaPairs(byFrequency.mid(0, 10000));
    const QStringList units1000 = ranked(pairs).mid(0, 1000);
    const QStringList blanked1000 = byFrequency.mid(100, 1000);
    std::printf("text: %.1f MB of UTF-16; %lld lemma pairs, %lld multi-word units\n",
                text.size() * 2 / 1e6, static_cast<long long>(lemmas10k.size()),
                static_cast<long long>(units1000.size()));

    run("cut header", text,
        [](QString &t) { return qsizetype(CutThroughHeader(t, QStringLiteral("Gen1:3 "))); });
    run("remove line breaks", text,
        [](QString &t) { return qsizetype(LineBreaksRemovedAtMarker(t, QStringLiteral(":1 "))); });
    run("straighten quotes and dashes", text,
        [](QString &t) { return StraightenedQuotesAndDashes(t); });
    run("word-tag rewrite", text, [](QString &t) {
        qsizetype n = 0;
        WordTagFormInPlace(t, u':', &n);
        return n;
    });
    run("tag-word rewrite", text, [](QString &t) {
        qsizetype n = 0;
        TagWordFormInPlace(t, u':', &n);
        return n;
    });
    run("angle-bracket words", text, [](QString &t) {
        qsizetype n = 0;
        t = AngleBracketWordsOf(t, &n);
        return n;
    });
    run("swap tags and words", text, [](QString &t) {
        qsizetype n = 0;
        t = SwappedTagsAndWords(t, nullptr, &n);
        return n;
    });
    run("replace characters", text,
        [](QString &t) { return ReplaceAnyOfTheseWithChar(t, u",;:", u' '); });
    run("delete characters", text, [](QString &t) {
        const qsizetype before = t.size();
        t = StrippedOfChars(t, u",;:");
        return before - t.size();
    });
    run("cut spaces", text, [](QString &t) {
        const qsizetype before = t.size();
        SpacesCutW(t);
        return before - t.size();
    });
    run("cut line breaks inside sentences", text, [](QString &t) {
        const qsizetype before = t.size();
        LineBreaksInsideSentencesCutInPlace(t);
        return before - t.size();
    });
    run("scramble", text, [](QString &t) {
        t = ScrambledFramed(t, QStringLiteral("0123456789abcdef"));
        return qsizetype(1);
    });
    run("extract chunks", text, [](QString &t) {
        bool failed = false;
        t = ExtractedChunks(t, u"Gen", u"", u"\n", u"<c>", &failed);
        return qsizetype(!failed);
    });
    run("lemmatise, 100 pairs", text, [&](QString &t) { return LemmatisedText(t, lemmas100); });
    run("lemmatise, 10,000 pairs", text, [&](QString &t) { return LemmatisedText(t, lemmas10k); });
    run("underscore 1,000 multi-word units", text,
        [&](QString &t) { return MWUsHandled(t, units1000, TMWUOptions{}); });
    TMWUOptions tagging;
    tagging.tagging = true;
    tagging.tagOn = QStringLiteral("<mwu>");
    tagging.tagOff = QStringLiteral("</mwu>");
    run("tag 1,000 multi-word units", text,
        [&](QString &t) { return MWUsHandled(t, units1000, tagging); });
    run("blank 1,000 match words", text,
        [&](QString &t) { return BlankedMatchWords(t, blanked1000); });
    QString xml;
    {
        xml.reserve(text.size() * 2);
        qsizetype n = 0;
        for (const QStringView line : QStringView(text).split(u'\n')) {
            xml += QStringLiteral("<s n=\"%1\" id=\"x\">").arg(++n);
            xml += line;
            xml += QStringLiteral("</s>\n");
        }
    }
    run("simplify XML (own size)", xml, [](QString &t) {
        return XMLSimplified(t, u"<s", u">", {QStringLiteral("n="), QStringLiteral("id=")});
    });
    return 0;
}
