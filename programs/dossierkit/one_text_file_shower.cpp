#include "programs/dossierkit/one_text_file_shower.h"

#include "framework/ui/ini_styleable_form.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/rtf_writer.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/fixed_field_text.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/dossierkit/text_reading.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <unistd.h>

namespace dossierkit {

namespace {
constexpr int kWindowPanels = 11;
constexpr int kPrevPanel = 6;
constexpr int kNextPanel = 7;
constexpr int kStopPanel = lx::spStop;
constexpr int kInfoHelpContext = 6040;
constexpr int kShowRulerMenuTag = 46;
const QString kHeaderEnd = QStringLiteral("</HEADER>");

// The view's font from the text settings (8 points when they give no size).
QFont TextSettingsFont()
{
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    QFont font(lx::fixedFieldText(settings.lang.font.name));
    font.setPointSize(settings.lang.font.size > 0 ? settings.lang.font.size : 8);
    return font;
}

// The Stop panel of a status bar as an image button.
void ShowStopImage(TAdvOfficeStatusBar *bar)
{
    if (auto *button = qobject_cast<QAbstractButton *>(bar->panelWidget(kStopPanel)))
        lx::SetButtonImage(button, lx::kImageStop);
}

// The style's highlight colour, with text that stands out on it.
std::pair<QColor, QColor> HighlightColours()
{
    const QColor back = lx::StyleColoursOf(GetCurrentTMSStyle()).highlight;
    return {back.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black), back};
}
} // namespace

namespace {
// Appends the format of the ranges (ordered by start) that fall in the block [pos, end).
void AppendBlockFormats(const QList<THighlightHit> &ranges, qsizetype pos, qsizetype end,
                        const QTextCharFormat &format, QList<QTextLayout::FormatRange> &out)
{
    // A range reaching into this block from an earlier one is formatted from the block start.
    auto it = std::lower_bound(
        ranges.cbegin(), ranges.cend(), pos,
        [](const THighlightHit &h, qsizetype p) { return h.start + h.length <= p; });
    if (it != ranges.cbegin() && (it - 1)->start + (it - 1)->length > pos)
        --it;
    for (; it != ranges.cend() && it->start < end; ++it) {
        const qsizetype from = std::max(it->start, pos);
        const qsizetype to = std::min(it->start + it->length, end);
        if (to > from)
            out.append({int(from - pos), int(to - from), format});
    }
}
} // namespace

TSourceTextRichEdit::TSourceTextRichEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    m_hitFormat.setFontWeight(QFont::Bold);
    m_hitFormat.setBackground(QApplication::palette().highlight());
    m_hitFormat.setForeground(QApplication::palette().highlightedText());
    m_greyFormat.setForeground(Qt::gray);
}

TSourceTextRichEdit::~TSourceTextRichEdit() = default;

namespace {
// Characters of text put into the document between two checks for Stop: about 20 ms of work.
constexpr qsizetype kDocumentPiece = qsizetype(1) << 19;
// Bytes read between two checks for Stop.
constexpr qint64 kReadPiece = qint64(8) << 20;
} // namespace

// Progress and Stop for one pass that yields: each call yields now and then, turns a raised
// panic state (the main form's Stop panel) or a progress callback's "no" into a stop request,
// and shows the share done when the figure moves. False once a stop is requested.
class TSourceTextRichEdit::PassProgress
{
public:
    PassProgress(TSourceTextRichEdit &edit, const TProgress &progress)
        : m_edit(edit), m_progress(progress), m_panic(global_panic_state)
    {
    }
    bool operator()(std::int64_t position, std::int64_t total)
    {
        m_yield();
        if (global_panic_state != m_panic)
            m_edit.m_stopRequested = true;
        if (m_progress) {
            // The progress callback yields each time: it is called only when the figure moves.
            const int percent = PercentOf(position, total);
            if (percent != m_shown) {
                m_shown = percent;
                if (!m_progress(percent))
                    m_edit.m_stopRequested = true;
            }
        }
        return !m_edit.m_stopRequested;
    }

private:
    TSourceTextRichEdit &m_edit;
    const TProgress &m_progress;
    ThrottledYield m_yield;
    const std::uint8_t m_panic;
    int m_shown = -1;
};

bool TSourceTextRichEdit::LoadFromFile(const QString &fileName, const TProgress &progress,
                                       bool *stopped)
{
    if (stopped)
        *stopped = false;
    if (Busy())
        return false;
    // Opened by the name's bytes, so a name that is not UTF-8 on disk opens too.
    qint64 size = 0;
    const int fd = lx::files::OpenRegularFileForReading(fileName, kMaxTextFileBytes, &size);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    m_loading = true;
    m_stopRequested = false;
    PassProgress passProgress(*this, progress);
    // Reading, decoding and building the document take about 10, 20 and 70 parts of a hundred.
    const auto goOn = [&](std::int64_t part, std::int64_t whole, int from, int span) {
        return passProgress(std::int64_t(from) * whole + part * span, std::int64_t(100) * whole);
    };
    // A stopped load leaves the view empty, never part of a text.
    const auto fail = [&](bool byStop) {
        if (byStop)
            (void)showTextByPieces(QString(), {});
        m_loading = false;
        if (stopped)
            *stopped = byStop;
        if (progress)
            progress(0);
        return false;
    };
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 got = f.read(bytes.data() + done, std::min(kReadPiece, size - done));
        if (got <= 0)
            return fail(false);
        done += got;
        if (!goOn(done, size, 0, 10))
            return fail(true);
    }
    QString text;
    if (bytes.startsWith("{\\rtf")) {
        // What a damaged file holds up to the damage is shown.
        QTextDocument doc;
        lx::documents::ReadRtfIntoDocument(bytes, &doc);
        bytes = QByteArray();
        QStringList blocks;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            blocks.append(b.text());
        text = blocks.join(QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    } else {
        bool decodingStopped = false;
        text = DecodeTextBytes(
            bytes, [&](qsizetype done) { return goOn(done, size, 10, 20); }, &decodingStopped);
        bytes = QByteArray();
        if (decodingStopped)
            return fail(true);
        if (text.contains(QLatin1Char('\r'))) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        }
    }
    text = WithLongLinesBroken(text, kLongLineLimit);
    if (!goOn(30, 100, 0, 100))
        return fail(true);
    const qsizetype n = text.size();
    if (!showTextByPieces(std::move(text), [&](qsizetype done) { return goOn(done, n, 30, 70); }))
        return fail(true);
    m_loading = false;
    if (progress)
        progress(0);
    return true;
}

bool TSourceTextRichEdit::showTextByPieces(QString text, const std::function<bool(qsizetype)> &goOn)
{
    m_hits.clear();
    m_markup.clear();
    m_greyed = false;
    m_words.ClearHits();
    m_highlighted = false;
    noCurrentHit();
    m_text = std::move(text);
    // A fresh document shown while still empty: giving a view a document lays out every block
    // of it again, each with a layout object of its own (hundreds of bytes a line).
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font());
    doc->setDocumentMargin(document()->documentMargin());
    doc->setDefaultTextOption(document()->defaultTextOption());
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    // The view deletes the document it made itself; one this view owns is deleted here.
    const QPointer<QTextDocument> old = document();
    doc->setParent(this);
    setDocument(doc.release());
    if (old && old->parent() == this)
        delete old.data();
    ++m_formatGeneration;
    // Put in by pieces that end at line breaks, so that Stop is answered while a large text goes
    // in; the view stays blank until the whole text is in.
    viewport()->repaint();
    viewport()->setUpdatesEnabled(false);
    QTextCursor cursor(document());
    const qsizetype n = m_text.size();
    bool whole = true;
    for (qsizetype from = 0; from < n;) {
        qsizetype to = std::min(n, from + kDocumentPiece);
        if (to < n) {
            const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), to);
            to = lineEnd < 0 ? n : lineEnd + 1;
        }
        cursor.insertText(m_text.mid(from, to - from));
        from = to;
        if (goOn && !goOn(from)) {
            whole = false;
            break;
        }
    }
    if (!whole) {
        m_text.clear();
        document()->clear();
    }
    viewport()->setUpdatesEnabled(true);
    return whole;
}

void TSourceTextRichEdit::showText(QString text)
{
    (void)showTextByPieces(std::move(text), {});
}

qsizetype TSourceTextRichEdit::searchStart() const
{
    if (m_headerEnd.isEmpty())
        return 0;
    const qsizetype at = m_text.indexOf(m_headerEnd, 0, Qt::CaseInsensitive);
    return at < 0 ? 0 : at + m_headerEnd.size();
}

void TSourceTextRichEdit::SetMarkup(const QList<TMarkupPair> &pairs, int span)
{
    m_markupPairs = pairs;
    m_markupSpan = span;
}

void TSourceTextRichEdit::SetHighlightColours(const QColor &text, const QColor &background)
{
    m_hitFormat.setForeground(text);
    m_hitFormat.setBackground(background);
    rehighlight();
}

bool TSourceTextRichEdit::GreyOutAnyMarkup(const TProgress &progress)
{
    // The text must not change under a pass that yields: none while a load runs, and a load
    // waits for the passes.
    if (m_loading)
        return false;
    const auto pass = beginPass();
    PassProgress passProgress(*this, progress);
    bool stopped = false;
    m_markup = FindMarkup(
        m_text, m_markupPairs, m_markupSpan,
        [&](qsizetype position) { return passProgress(position, m_text.size()); }, &stopped);
    m_greyed = true;
    rehighlight();
    if (progress)
        progress(0);
    return !stopped;
}

bool TSourceTextRichEdit::TrimTheText(const TProgress &progress)
{
    if (m_loading)
        return false;
    const auto pass = beginPass();
    if (progress)
        progress(0);
    QString trimmed = TrimmedText(m_text);
    if (trimmed == m_text)
        return true;
    const bool highlighted = m_highlighted;
    const bool greyed = m_greyed;
    m_hits.clear();
    m_markup.clear();
    noCurrentHit();
    showText(std::move(trimmed));
    bool done = true;
    if (greyed)
        done = GreyOutAnyMarkup(progress);
    if (highlighted && done)
        done = HighlightAll(progress);
    if (progress)
        progress(0);
    return done;
}

void TSourceTextRichEdit::rehighlight()
{
    ++m_formatGeneration;
    viewport()->update();
}

void TSourceTextRichEdit::paintEvent(QPaintEvent *event)
{
    FormatVisibleBlocks();
    QPlainTextEdit::paintEvent(event);
}

void TSourceTextRichEdit::FormatVisibleBlocks()
{
    // A block's user state holds the generation of the formats it was given.
    const qreal height = viewport()->height();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= height) {
        if (block.userState() != m_formatGeneration) {
            block.setUserState(m_formatGeneration);
            QList<QTextLayout::FormatRange> formats;
            const qsizetype pos = block.position();
            const qsizetype end = pos + block.length() - 1;
            AppendBlockFormats(m_markup, pos, end, m_greyFormat, formats);
            AppendBlockFormats(m_hits, pos, end, m_hitFormat, formats);
            QTextLayout *layout = block.layout();
            if (!formats.isEmpty() || !layout->formats().isEmpty()) {
                layout->setFormats(formats);
                // Laid out again at once: bold text may take more room.
                document()->markContentsDirty(block.position(), block.length());
            }
        }
        top += blockBoundingRect(block).height();
        block = block.next();
    }
}

void TSourceTextRichEdit::ClearHits()
{
    m_hits.clear();
    m_words.ClearHits();
    m_highlighted = false;
    noCurrentHit();
    rehighlight();
}

bool TSourceTextRichEdit::HighlightAll(const TProgress &progress)
{
    return highlightHits(-1, progress);
}

bool TSourceTextRichEdit::HighlightOne(int word, const TProgress &progress)
{
    return highlightHits(word, progress);
}

bool TSourceTextRichEdit::highlightHits(int word, const TProgress &progress)
{
    if (m_loading)
        return false;
    const auto pass = beginPass();
    PassProgress passProgress(*this, progress);
    bool stopped = false;
    const auto goOn = [&](int percent) { return passProgress(percent, 100); };
    const qsizetype from = searchStart();
    const QStringView searched = QStringView(m_text).mid(from);
    m_hits = word < 0 ? FindAllHits(searched, m_words, goOn, &stopped)
                      : FindWordHits(searched, m_words, word, goOn, &stopped);
    if (from > 0)
        for (THighlightHit &h : m_hits)
            h.start += from;
    m_highlighted = true;
    noCurrentHit();
    m_currentWord = word;
    rehighlight();
    if (progress)
        progress(0);
    return !stopped;
}

bool TSourceTextRichEdit::NextHit()
{
    const qsizetype from = m_currentHit >= 0 && m_currentHit < m_hits.size()
                               ? m_hits[m_currentHit].start
                               : textCursor().selectionStart() - 1;
    const int i = NextHitIndex(m_hits, from, m_currentWord);
    if (i < 0)
        return false;
    ShowHit(i);
    return true;
}

bool TSourceTextRichEdit::PreviousHit()
{
    const qsizetype from = m_currentHit >= 0 && m_currentHit < m_hits.size()
                               ? m_hits[m_currentHit].start
                               : textCursor().selectionStart();
    const int i = PreviousHitIndex(m_hits, from, m_currentWord);
    if (i < 0)
        return false;
    ShowHit(i);
    return true;
}

void TSourceTextRichEdit::ShowHit(int index)
{
    if (index < 0 || index >= m_hits.size())
        return;
    m_currentHit = index;
    const THighlightHit &h = m_hits[index];
    QTextCursor c(document());
    c.setPosition(int(h.start));
    c.setPosition(int(h.start + h.length), QTextCursor::KeepAnchor);
    setTextCursor(c);
    centerCursor();
    const QTextBlock block = document()->findBlock(int(h.start));
    Q_EMIT lineMessage(index + 1, int(m_hits.size()), block.blockNumber() + 1, LineCount());
}

void TSourceTextRichEdit::noCurrentHit()
{
    m_currentHit = -1;
    Q_EMIT lineMessage(0, 0, 0, 0);
}

int TSourceTextRichEdit::LineCount() const
{
    // A line break at the end of the text ends its last line; the empty block after it is no
    // line of its own.
    const QTextDocument *doc = document();
    const int blocks = doc->blockCount();
    return blocks > 1 && doc->lastBlock().length() == 1 ? blocks - 1 : blocks;
}

TPlotBar::TPlotBar(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TPlotBar::SetPositions(std::vector<std::int64_t> positions, std::int64_t range)
{
    m_positions = std::move(positions);
    m_range = std::max<std::int64_t>(range, 1);
    update();
}

void TPlotBar::SetShowRuler(bool show)
{
    m_showRuler = show;
    update();
}

void TPlotBar::SetDivisions(int divisions)
{
    m_divisions = std::max(1, divisions);
    update();
}

void TPlotBar::SetColours(const QColor &plot, const QColor &ruler)
{
    m_plot = plot;
    m_ruler = ruler;
    update();
}

int TPlotBar::RowOf(std::int64_t position, std::int64_t range, int height)
{
    if (range <= 0 || height <= 0)
        return 0;
    const std::int64_t p = std::clamp<std::int64_t>(position, 0, range - 1);
    return static_cast<int>(p * height / range);
}

void TPlotBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int h = height();
    const int w = width();
    const int rulerWidth = m_showRuler ? std::max(4, w / 4) : 0;
    // One line per pixel row however many hits fall on it.
    std::vector<bool> rows(std::size_t(std::max(h, 0)), false);
    for (const std::int64_t p : m_positions)
        rows[std::size_t(RowOf(p, m_range, h))] = true;
    painter.setPen(m_plot);
    for (int y = 0; y < h; ++y)
        if (rows[std::size_t(y)])
            painter.drawLine(rulerWidth, y, w - 1, y);
    if (m_showRuler) {
        painter.setPen(m_ruler);
        painter.drawLine(rulerWidth - 1, 0, rulerWidth - 1, h - 1);
        for (int d = 0; d <= m_divisions; ++d) {
            const int y = std::min(h - 1, d * (h - 1) / m_divisions);
            const bool major = d == 0 || d == m_divisions || 2 * d == m_divisions;
            painter.drawLine(major ? 0 : rulerWidth / 2, y, rulerWidth - 1, y);
        }
    }
}

TFormOneTextFileShower::TFormOneTextFileShower(QWidget *parent)
    : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormOneTextFileShower"));
    // The viewer lives as long as the workbench; it must not keep the program running alone.
    setAttribute(Qt::WA_QuitOnClose, false);
    ui.AdvSplitter1 = new QSplitter(Qt::Horizontal, this);
    ui.AdvSplitter1->setObjectName(QStringLiteral("AdvSplitter1"));
    ui.StyledListboxSLs = new QListWidget(ui.AdvSplitter1);
    ui.StyledListboxSLs->setObjectName(QStringLiteral("StyledListboxSLs"));
    ui.SourceTextRich = new TSourceTextRichEdit(ui.AdvSplitter1);
    ui.SourceTextRich->setObjectName(QStringLiteral("SourceTextRich"));
    ui.PCPLotBar1 = new TPlotBar(ui.AdvSplitter1);
    ui.PCPLotBar1->setObjectName(QStringLiteral("PCPLotBar1"));
    ui.AdvSplitter1->setStretchFactor(1, 1);
    ui.AdvSplitter1->setSizes({150, 600, 24});
    setCentralWidget(ui.AdvSplitter1);

    ui.AdvOfficeStatusBar1 = new TAdvOfficeStatusBar(this);
    ui.AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    setStatusBar(ui.AdvOfficeStatusBar1);

    ui.PopupMenu1 = new QMenu(this);
    ui.HighlightAll1 = ui.PopupMenu1->addAction(tr("Highlight all"));
    ui.HighlightSelected1 = ui.PopupMenu1->addAction(tr("Highlight selected"));
    ui.SaveAsRTF1 = ui.PopupMenu1->addAction(tr("Save as RTF"));
    ui.TrimTheText1 = ui.PopupMenu1->addAction(tr("Trim the text"));
    ui.GreyOut1 = ui.PopupMenu1->addAction(tr("Grey out <*>"));
    ui.InfoOnScores1 = ui.PopupMenu1->addAction(tr("Info on scores"));
    ui.ShowRuler1 = ui.PopupMenu1->addAction(tr("Show ruler"));
    ui.ShowRuler1->setCheckable(true);
    for (QWidget *w :
         {static_cast<QWidget *>(ui.StyledListboxSLs), static_cast<QWidget *>(ui.SourceTextRich)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { ui.PopupMenu1->popup(w->mapToGlobal(p)); });
    }

    connect(ui.HighlightAll1, &QAction::triggered, this, [this] { HighlightAll1Click(); });
    connect(ui.HighlightSelected1, &QAction::triggered, this,
            [this] { HighlightSelected1Click(); });
    connect(ui.InfoOnScores1, &QAction::triggered, this, [this] { InfoOnScores1Click(); });
    connect(ui.ShowRuler1, &QAction::triggered, this, [this] { ShowRuler1Click(); });
    connect(ui.SaveAsRTF1, &QAction::triggered, this, [this] { TryToSaveAsRTF(); });
    connect(ui.TrimTheText1, &QAction::triggered, this, [this] { TrimTheText(true); });
    connect(ui.GreyOut1, &QAction::triggered, this, [this] { GreyOutAnyMarkup(); });
    connect(ui.StyledListboxSLs, &QListWidget::itemClicked, this,
            [this] { StyledListboxSLsClick(); });
    connect(ui.AdvSplitter1, &QSplitter::splitterMoved, this,
            [this] { ui.StyledListboxSLs->viewport()->update(); });
    connect(ui.AdvOfficeStatusBar1, &TAdvOfficeStatusBar::panelClicked, this,
            [this](int panel) { PanelClick(panel); });
    connect(ui.SourceTextRich, &TSourceTextRichEdit::lineMessage, this,
            [this](int item, int count, int line, int lines) {
                ui.AdvOfficeStatusBar1->setPanelText(
                    ui.AdvOfficeStatusBar1->panelCount() - 1,
                    item == 0
                        ? QString()
                        : lx::FormatRes(u"_LXItemNOfNAndLineNofN", {double(item), double(count),
                                                                    double(line), double(lines)}));
            });
}

TFormOneTextFileShower::~TFormOneTextFileShower() = default;

void TFormOneTextFileShower::DoCreateStuff()
{
    TTMSStyleableRepositoryForm::DoCreateStuff();
    TAdvOfficeStatusBar *bar = ui.AdvOfficeStatusBar1;
    InitStatusBar(bar);
    while (bar->panelCount() < kWindowPanels)
        bar->addTextPanel(60);
    bar->setPanelStyle(lx::spOverallBar, lx::PanelStyle::ProgressBar);
    bar->setPanelStyle(lx::spTaskBar, lx::PanelStyle::ProgressBar);
    bar->setPanelText(kPrevPanel, QStringLiteral("<"));
    bar->setPanelText(kNextPanel, QStringLiteral(">"));
    bar->setPanelShown(kPrevPanel, true);
    bar->setPanelShown(kNextPanel, true);
    bar->setStopEnabled(kStopPanel, false);
    ShowStopImage(bar);
    ui.PCPLotBar1->hide();
    ui.ShowRuler1->setChecked(GetMenuItemChecked(kShowRulerMenuTag));
    confirm_RTF_save = true;
    ui.SourceTextRich->setFont(TextSettingsFont());
}

bool TFormOneTextFileShower::ProgressOnPanel(int panel, int percent)
{
    MyYieldProcess();
    ui.AdvOfficeStatusBar1->setPanelProgress(panel, percent);
    return true;
}

void TFormOneTextFileShower::SetStopPanelsEnabled(bool enabled)
{
    ui.AdvOfficeStatusBar1->setStopEnabled(kStopPanel, enabled);
    if (PaiStatusBar)
        PaiStatusBar->setStopEnabled(kStopPanel, enabled);
}

bool TFormOneTextFileShower::OpenAndShowAText(const QString &fileName, const QString &wordCountText,
                                              const QString &hitTypesText,
                                              TAdvOfficeStatusBar *mainStatusBar, bool *stoppedOut)
{
    if (stoppedOut)
        *stoppedOut = false;
    // One load at a time: a second one asked for while the first yields is refused.
    if (ui.SourceTextRich->Busy())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (mainStatusBar) {
        PaiStatusBar = mainStatusBar;
        ShowStopImage(PaiStatusBar);
    }
    TSourceTextRichEdit *rich = ui.SourceTextRich;
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    const std::int32_t span = GetIgnoreTagsSpan();
    rich->SetMarkup(MarkupPairsOf(settings), span > 0 ? span : 500);
    const auto [text, back] = HighlightColours();
    rich->SetHighlightColours(text, back);
    rich->setFont(TextSettingsFont());
    SetStopPanelsEnabled(true);
    bool stopped = false;
    const bool loaded = rich->LoadFromFile(
        fileName, [this](int percent) { return ProgressOnPanel(lx::spOverallBar, percent); },
        &stopped);
    SetStopPanelsEnabled(false);
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spOverallBar, 0);
    if (stoppedOut)
        *stoppedOut = stopped;
    if (stopped) {
        // The view is empty: nothing of the earlier text or its hits stays shown either.
        ui.PCPLotBar1->hide();
        ui.StyledListboxSLs->clear();
        current_short_filename.clear();
        setWindowTitle(QString());
    }
    if (!loaded) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    ui.PCPLotBar1->hide();
    if (rich->LineCount() < TSourceTextRichEdit::kAutoGreyLineLimit)
        rich->GreyOutAnyMarkup(
            [this](int percent) { return ProgressOnPanel(lx::spOverallBar, percent); });
    current_short_filename = lx::files::DisplayName(QFileInfo(fileName).fileName());
    setWindowTitle(current_short_filename);
    TAdvOfficeStatusBar *bar = ui.AdvOfficeStatusBar1;
    bar->setPanelProgress(lx::spTaskBar, 0);
    if (!wordCountText.isEmpty())
        bar->setPanelText(lx::spOverallBar, lx::Format(QStringLiteral("%s "), {wordCountText}) +
                                                lx::Res(u"_LXWords"));
    if (!hitTypesText.isEmpty())
        bar->setPanelText(lx::spTaskBar, hitTypesText + lx::Res(u"_LXHitTypes"));
    if (isHidden())
        show();
    ui.SourceTextRich->moveCursor(QTextCursor::Start);
    ui.SourceTextRich->ensureCursorVisible();
    QApplication::restoreOverrideCursor();
    return true;
}

void TFormOneTextFileShower::SetWords(const TSearchWordItems &words)
{
    TSearchWordItems &mine = ui.SourceTextRich->Words();
    mine.Clear();
    for (int i = 0; i < words.Count(); ++i) {
        mine.AddedSearchWords(words.TypedInWord(i));
        mine.PutSWR(i, words.GetSWR(i));
    }
    ui.SourceTextRich->ClearHits();
    ui.StyledListboxSLs->clear();
    for (int i = 0; i < mine.Count(); ++i)
        ui.StyledListboxSLs->addItem(mine.TypedInWord(i));
    ui.StyledListboxSLs->setVisible(mine.Count() > 0);
}

void TFormOneTextFileShower::HighlightAnySLS()
{
    SetStopPanelsEnabled(true);
    ui.SourceTextRich->SetHeaderEnd(kHeaderEnd);
    const auto [text, back] = HighlightColours();
    ui.SourceTextRich->SetHighlightColours(text, back);
    ui.SourceTextRich->HighlightAll(
        [this](int percent) { return ProgressOnPanel(lx::spTaskBar, percent); });
    RebuildListBox();
    SetStopPanelsEnabled(false);
    ui.StyledListboxSLs->setMinimumWidth(ui.StyledListboxSLs->sizeHintForColumn(0) + 24);
    if (ShowHitsPlot())
        ui.SourceTextRich->ShowHit(0);
}

bool TFormOneTextFileShower::ShowHitsPlot()
{
    const QList<THighlightHit> &hits = ui.SourceTextRich->Hits();
    if (!hits.isEmpty()) {
        std::vector<std::int64_t> positions;
        positions.reserve(std::size_t(hits.size()));
        for (const THighlightHit &h : hits)
            positions.push_back(h.start);
        TRulerPlotWordCloudFeatures features{};
        GetRulerPlotWordCloudFeatures(&features);
        ui.PCPLotBar1->SetColours(Qt::black, QColor::fromRgb(features.ruler_colour & 0xFFFFFFu));
        ui.PCPLotBar1->SetDivisions(features.divisions);
        ui.PCPLotBar1->SetPositions(std::move(positions), ui.SourceTextRich->SourceText().size());
        ui.PCPLotBar1->SetShowRuler(ui.ShowRuler1->isChecked());
        ui.PCPLotBar1->show();
        return true;
    }
    ui.PCPLotBar1->hide();
    return false;
}

void TFormOneTextFileShower::TryToSaveAsRTF()
{
    const QString base = QFileInfo(current_short_filename).completeBaseName();
    const QString name = QFileDialog::getSaveFileName(
        this, ui.SaveAsRTF1->text(), base.isEmpty() ? QString() : base + QStringLiteral(".rtf"),
        tr("RTF files (*.rtf);;All files (*.*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        AutoSaveAsRTF(name);
}

bool TFormOneTextFileShower::AutoSaveAsRTF(const QString &fileName, const QString &text1,
                                           const QString &text2)
{
    if (QFileInfo::exists(fileName) &&
        !lx::OKToDoX(this, tr("%1 already exists. Overwrite it?").arg(fileName)))
        return false;
    lx::documents::RtfLook look;
    const QFont f = ui.SourceTextRich->font();
    look.fontName = f.family();
    if (f.pointSize() > 0)
        look.fontSizePt = f.pointSize();
    look.highlight = lx::StyleColoursOf(GetCurrentTMSStyle()).highlight;
    QStringList head;
    for (const QString &t : {text1, text2})
        if (!t.isEmpty())
            head.append(t);
    const QList<THighlightHit> &hits = ui.SourceTextRich->Hits();
    const auto produce = [&](const lx::ChunkSink &sink) {
        return lx::documents::WriteTextWithBoldRunsAsRtf(
            ui.SourceTextRich->SourceText(), hits.size(),
            [&hits](qsizetype i) {
                return lx::documents::RtfBoldRun{hits[i].start, hits[i].length};
            },
            look, head, sink);
    };
    if (!lx::SaveFileAtomically(fileName, produce)) {
        lx::FailedToSave(this, fileName);
        return false;
    }
    if (confirm_RTF_save && lx::OKToDoX(this, lx::FormatRes(u"_LXXSavedOK", {fileName}) +
                                                  QLatin1Char('\n') + tr("Open it?")))
        TryToEdit(this, fileName);
    return true;
}

bool TFormOneTextFileShower::HighlightAndSaveToRTF(const QString &folder, const QString &text)
{
    return HighlightAndSaveToRTF(folder, text, QString());
}

bool TFormOneTextFileShower::HighlightAndSaveToRTF(const QString &folder, const QString &text,
                                                   const QString &text2)
{
    if (!QDir().mkpath(folder)) {
        lx::FailedToSave(this, folder);
        return false;
    }
    ui.SourceTextRich->SetHeaderEnd(kHeaderEnd);
    if (!ui.SourceTextRich->HighlightAll())
        return false;
    const TSearchWordItems &words = ui.SourceTextRich->Words();
    QStringList found;
    for (int i = 0; i < words.Count(); ++i)
        if (words.GetSWR(i).hits > 0)
            found.append(lx::Format(QStringLiteral("%s (%d)"),
                                    {words.TypedInWord(i), words.GetSWR(i).hits}));
    const QString list = QLatin1Char('<') + found.join(QLatin1Char(',')) + QLatin1Char('>');
    const QString name = QDir(folder).filePath(
        QFileInfo(current_short_filename).completeBaseName() + QStringLiteral(".rtf"));
    // With a second text, the given texts make the first head paragraphs and the list the last.
    if (text2.isEmpty())
        return AutoSaveAsRTF(name, text, list);
    return AutoSaveAsRTF(name, text + QLatin1Char('\n') + text2, list);
}

void TFormOneTextFileShower::GreyOutAnyMarkup()
{
    ui.SourceTextRich->GreyOutAnyMarkup(
        [this](int percent) { return ProgressOnPanel(lx::spOverallBar, percent); });
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spOverallBar, 0);
}

void TFormOneTextFileShower::TrimTheText(bool withProgress)
{
    if (withProgress)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStopPanelsEnabled(true);
    TSourceTextRichEdit::TProgress progress;
    if (withProgress)
        progress = [this](int percent) { return ProgressOnPanel(lx::spOverallBar, percent); };
    ui.SourceTextRich->TrimTheText(progress);
    SetStopPanelsEnabled(false);
    if (ui.SourceTextRich->Highlighted()) {
        RebuildListBox();
        ShowHitsPlot();
    }
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spOverallBar, 0);
    if (withProgress)
        QApplication::restoreOverrideCursor();
}

void TFormOneTextFileShower::ShowRuler1Click()
{
    SetMenuItemChecked(kShowRulerMenuTag, ui.ShowRuler1->isChecked());
    if (!ui.PCPLotBar1->isHidden())
        ui.PCPLotBar1->SetShowRuler(ui.ShowRuler1->isChecked());
}

void TFormOneTextFileShower::HighlightOneSL(int word)
{
    ui.SourceTextRich->HighlightOne(
        word, [this](int percent) { return ProgressOnPanel(lx::spTaskBar, percent); });
}

void TFormOneTextFileShower::AddStringsASSLsAndSeek(const QStringList &strings)
{
    SetStopPanelsEnabled(true);
    TSearchWordItems &mine = ui.SourceTextRich->Words();
    mine.Clear();
    for (const QString &s : strings)
        AddSearchWordLines(mine, s);
    ui.SourceTextRich->HighlightAll(
        [this](int percent) { return ProgressOnPanel(lx::spTaskBar, percent); });
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spTaskBar, 0);
    SetStopPanelsEnabled(false);
}

void TFormOneTextFileShower::HighlightSimilarities()
{
    ui.SourceTextRich->ClearHits();
    if (ComparisonWholeLines.isEmpty())
        return;
    const QStringList lines = ui.SourceTextRich->SourceText().split(QLatin1Char('\n'));
    const QSet<QString> textLines(lines.cbegin(), lines.cend());
    SetStopPanelsEnabled(true);
    TSearchWordItems &mine = ui.SourceTextRich->Words();
    mine.Clear();
    for (const QString &line : ComparisonWholeLines) {
        if (line.isEmpty() || !textLines.contains(line))
            continue;
        // The line as it stands: no wildcards.
        if (mine.AddedSearchWords(line)) {
            TSearchWordRec rec = mine.GetSWR(mine.Count() - 1);
            rec.second = line;
            mine.PutSWR(mine.Count() - 1, rec);
        }
    }
    ui.SourceTextRich->HighlightAll(
        [this](int percent) { return ProgressOnPanel(lx::spTaskBar, percent); });
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spTaskBar, 0);
    SetStopPanelsEnabled(false);
}

void TFormOneTextFileShower::RebuildListBox()
{
    const TSearchWordItems &words = ui.SourceTextRich->Words();
    ui.StyledListboxSLs->clear();
    for (const TNumberAndTotalHolder &h : WordsRankedByHits(words)) {
        auto *item = new QListWidgetItem(
            lx::Format(QStringLiteral("%s (%d)"), {words.TypedInWord(h.index), h.count}),
            ui.StyledListboxSLs);
        item->setData(Qt::UserRole, h.index);
        item->setData(Qt::UserRole + 1, h.count);
        item->setData(Qt::UserRole + 2, words.TypedInWord(h.index));
    }
}

std::int32_t TFormOneTextFileShower::RowCount(int row, QString *text) const
{
    const QListWidgetItem *item = ui.StyledListboxSLs->item(row);
    if (!item)
        return kNoCountForRow;
    const QVariant word = item->data(Qt::UserRole + 2);
    if (text)
        *text = word.isValid() ? word.toString() : item->text();
    const QVariant count = item->data(Qt::UserRole + 1);
    return count.isValid() ? count.toInt() : kNoCountForRow;
}

void TFormOneTextFileShower::StyledListboxSLsClick()
{
    const QListWidgetItem *item = ui.StyledListboxSLs->currentItem();
    if (item && item->data(Qt::UserRole).isValid())
        ui.SourceTextRich->SetCurrentWord(item->data(Qt::UserRole).toInt());
}

void TFormOneTextFileShower::PanelClick(int panel)
{
    // The "<", ">" and Stop buttons sit on panels 6 to 8; indexes 2 to 4 act the same.
    if (panel == lx::spOverallBar || panel == kPrevPanel)
        ui.SourceTextRich->PreviousHit();
    else if (panel == lx::spTaskBar || panel == kNextPanel)
        ui.SourceTextRich->NextHit();
    else if (panel == lx::spElapsedTime || panel == kStopPanel)
        ui.SourceTextRich->Stop();
}

void TFormOneTextFileShower::HighlightAll1Click()
{
    // The word list is rebuilt here: never under a highlight or a load that is still running.
    if (ui.SourceTextRich->Busy())
        return;
    // The list box's rows hold the words (as typed) that the list is rebuilt from.
    TSearchWordItems words;
    for (int row = 0; row < ui.StyledListboxSLs->count(); ++row) {
        QString word;
        RowCount(row, &word);
        AddSearchWordLines(words, word);
    }
    TSearchWordItems &mine = ui.SourceTextRich->Words();
    mine.Clear();
    for (int i = 0; i < words.Count(); ++i) {
        mine.AddedSearchWords(words.TypedInWord(i));
        mine.PutSWR(i, words.GetSWR(i));
    }
    HighlightAnySLS();
}

void TFormOneTextFileShower::HighlightSelected1Click()
{
    const QListWidgetItem *item = ui.StyledListboxSLs->currentItem();
    if (!item || !item->data(Qt::UserRole).isValid() || ui.SourceTextRich->Busy())
        return;
    SetStopPanelsEnabled(true);
    HighlightOneSL(item->data(Qt::UserRole).toInt());
    SetStopPanelsEnabled(false);
}

void TFormOneTextFileShower::InfoOnCurrentText(QString &text) const
{
    text = HitSummary(ui.SourceTextRich->Words());
}

void TFormOneTextFileShower::InfoOnScores1Click()
{
    if (!ui.SourceTextRich->Highlighted())
        HighlightAll1Click();
    QString text;
    InfoOnCurrentText(text);
    lx::BoxRequest box;
    box.caption = windowTitle();
    box.text = text;
    box.helpContext = kInfoHelpContext;
    box.owner = this;
    lx::ShowBox(box);
}

bool HighlighterLoadTextAndWords(QObject *owner, const QString &sourceFile,
                                 const QString &wordsFile,
                                 std::unique_ptr<TFormOneTextFileShower> &viewer,
                                 TAdvOfficeStatusBar *mainStatusBar)
{
    // A click while a load runs (it yields) is refused without a word: the load goes on.
    if (viewer && viewer->ui.SourceTextRich->Busy())
        return false;
    const struct
    {
        const QString &name;
        const char16_t *caption;
    } inputs[] = {{sourceFile, u"Source text"}, {wordsFile, u"list of highlight words"}};
    for (const auto &input : inputs) {
        if (input.name.isEmpty()) {
            lx::FormNotFilled(
                owner,
                QStringLiteral("Name a file in \"%1\".").arg(QString::fromUtf16(input.caption)));
            return false;
        }
        if (!lx::files::FileExists(input.name)) {
            lx::FailedToFind(owner, lx::files::DisplayName(input.name));
            return false;
        }
    }
    TSearchWordItems words;
    if (!ReadSearchWordsFromFile(wordsFile, words)) {
        lx::FailedToRead(owner, lx::files::DisplayName(wordsFile));
        return false;
    }
    if (!CreateFormIfUnassigned<TFormOneTextFileShower>(viewer).second)
        return false;
    bool stopped = false;
    if (!viewer->OpenAndShowAText(sourceFile, QString(), QString(), mainStatusBar, &stopped)) {
        if (!stopped)
            lx::FailedToRead(owner, lx::files::DisplayName(sourceFile));
        return false;
    }
    viewer->SetWords(words);
    if (words.Count() > 0)
        viewer->HighlightAnySLS();
    return true;
}

void HighlighterEditWords(QObject *owner, const QString &wordsFile)
{
    if (wordsFile.isEmpty())
        lx::FormNotFilled(owner, QStringLiteral("Name a file in \"list of highlight words\"."));
    else
        TryToEdit(owner, wordsFile);
}

} // namespace dossierkit
