#pragma once

// The text viewer of the Highlighter page: one text with the words of a list highlighted, the
// words with their hit counts beside it, stepping from hit to hit and a Stop panel.

#include "platform/styled_forms/styleable_form.h"
#include "programs/dossierkit/text_highlighting.h"
#include "runtime/search/search_engine.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QListWidget;
class QMenu;
class QSplitter;
class TAdvOfficeStatusBar;

namespace dossierkit {

// A read-only view of one text whose hits and mark-up are formatted block by block as the blocks
// come into view, so highlighting costs nothing for the parts of the text not looked at,
// however many hits there are. The plain-text layout lays out block by block, which keeps large
// texts quick.
class TSourceTextRichEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Progress callback: a percentage; false stops the work.
    using TProgress = std::function<bool(int percent)>;

    // Lines longer than this are shown broken (see WithLongLinesBroken): laying out one very
    // long line would hold the view up for seconds.
    static constexpr qsizetype kLongLineLimit = 10000;
    // Texts with fewer lines than this have their mark-up greyed out as soon as they are loaded.
    static constexpr int kAutoGreyLineLimit = 100000;

    explicit TSourceTextRichEdit(QWidget *parent = nullptr);
    ~TSourceTextRichEdit() override;

    // Loads a text file (byte-order mark, else UTF-8 when valid, else the code page); a file
    // that begins with "{\rtf" is read as rich text and shown as its plain text. Line breaks
    // become the document's paragraph breaks, so text positions are document positions. The
    // text is shown only once it is wholly loaded; progress by share of the work, and Stop (or
    // the progress callback's false) ends the load. False, keeping the shown text, when the file
    // cannot be read; false, with the view left empty, when the load was stopped (*stopped
    // set); false at once while another load or a pass over the text (highlighting, greying,
    // trimming) runs.
    [[nodiscard]] bool LoadFromFile(const QString &fileName, const TProgress &progress = {},
                                    bool *stopped = nullptr);
    // A load or a pass over the text is running (they yield, so a click may ask for another).
    bool Busy() const { return m_loading || m_passes > 0; }
    const QString &SourceText() const { return m_text; }
    // The lines of the text shown (a long line broken for display counts as its pieces).
    int LineCount() const;

    // Mark-up: the pairs of tag characters and the most characters a tag may span.
    void SetMarkup(const QList<TMarkupPair> &pairs, int span);
    // Greys out the mark-up of the text; progress by position. False when stopped, and at once
    // while a load runs (as the other passes below).
    bool GreyOutAnyMarkup(const TProgress &progress = {});
    const QList<THighlightHit> &Markup() const { return m_markup; }
    // Trims the text (see TrimmedText), then finds the hits and the mark-up again where they
    // were shown. False when stopped.
    bool TrimTheText(const TProgress &progress = {});
    // Text up to the end of the first occurrence of the header end (case ignored) is not searched.
    void SetHeaderEnd(const QString &headerEnd) { m_headerEnd = headerEnd; }
    // The format of highlighted words (bold added) and of mark-up.
    void SetHighlightColours(const QColor &text, const QColor &background);

    TSearchWordItems &Words() { return m_words; }
    const QList<THighlightHit> &Hits() const { return m_hits; }
    bool Highlighted() const { return m_highlighted; }
    void ClearHits();

    // Finds and formats every word of the list; progress by word. False when stopped (the hits
    // found until then stay).
    bool HighlightAll(const TProgress &progress = {});
    // Finds and formats one word's hits, replacing the hits shown; progress by position. False
    // when stopped (the hits found until then stay).
    bool HighlightOne(int word, const TProgress &progress = {});
    // Asks the running load or highlighting to end at its next check.
    void Stop() { m_stopRequested = true; }

    // The word whose hits next and previous step through (-1: all words).
    void SetCurrentWord(int word) { m_currentWord = word; }
    int CurrentWord() const { return m_currentWord; }
    // Moves to and selects the next or previous hit from the cursor; false when there is none.
    bool NextHit();
    bool PreviousHit();
    int CurrentHit() const { return m_currentHit; }
    // Scrolls so that the hit's line is in the middle of the view and selects the hit.
    void ShowHit(int index);

    // Gives the blocks in view the formats of the hits and the mark-up they hold (done before
    // each paint: blocks out of view are formatted when they come into view).
    void FormatVisibleBlocks();

Q_SIGNALS:
    // Item n (from 1) of count, on line l (from 1) of lines; item 0 when no hit is current any
    // more (a new text, new hits).
    void lineMessage(int item, int count, int line, int lines);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rehighlight();
    // Forgets the current hit and says so (lineMessage with item 0).
    void noCurrentHit();
    void showText(QString text);
    // Shows text in a new document, putting it in by pieces with goOn called after each with
    // the characters in so far. False, leaving the view empty, when goOn answers false.
    bool showTextByPieces(QString text, const std::function<bool(qsizetype)> &goOn);
    qsizetype searchStart() const;
    // The hits of every word (word -1) or of one, from the search start on, with progress and
    // the Stop panel.
    bool highlightHits(int word, const TProgress &progress);
    // Progress and Stop for one yielding pass (see the source).
    class PassProgress;

    QString m_text;
    TSearchWordItems m_words;
    QList<THighlightHit> m_hits;
    QList<THighlightHit> m_markup;
    QList<TMarkupPair> m_markupPairs{TMarkupPair{}};
    int m_markupSpan = 500;
    bool m_greyed = false;
    QString m_headerEnd;
    QTextCharFormat m_hitFormat;
    QTextCharFormat m_greyFormat;
    int m_formatGeneration = 0;
    int m_currentWord = -1;
    int m_currentHit = -1;
    bool m_highlighted = false;
    bool m_stopRequested = false;
    bool m_loading = false;
    int m_passes = 0;

    // Starts a pass over the text (Stop not yet asked): it counts as running, so that no load
    // changes the text under it, until the returned guard goes.
    [[nodiscard]] auto beginPass()
    {
        ++m_passes;
        m_stopRequested = false;
        return qScopeGuard([this] { --m_passes; });
    }
};

// A vertical bar with one line for each hit at its place in the text (top: the start), and a
// ruler of tenths beside them.
class TPlotBar : public QWidget
{
    Q_OBJECT
public:
    explicit TPlotBar(QWidget *parent = nullptr);

    // Hit positions within [0, range).
    void SetPositions(std::vector<std::int64_t> positions, std::int64_t range);
    const std::vector<std::int64_t> &Positions() const { return m_positions; }
    void SetShowRuler(bool show);
    bool ShowRuler() const { return m_showRuler; }
    void SetColours(const QColor &plot, const QColor &ruler);
    // The ruler's divisions (at least 1).
    void SetDivisions(int divisions);
    // The pixel row of a position in a bar of the given height (64-bit arithmetic).
    static int RowOf(std::int64_t position, std::int64_t range, int height);

    QSize sizeHint() const override { return {24, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::int64_t> m_positions;
    std::int64_t m_range = 1;
    bool m_showRuler = true;
    QColor m_plot{Qt::black};
    QColor m_ruler{Qt::darkBlue};
    int m_divisions = 10;
};

class TFormOneTextFileShower : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormOneTextFileShower(QWidget *parent = nullptr);
    ~TFormOneTextFileShower() override;

    // Loads and shows a text. The status bar given (the main form's) becomes PaiStatusBar.
    // False, showing nothing new, when the text cannot be loaded (*stopped set when a Stop
    // ended the load, which leaves the view empty).
    bool OpenAndShowAText(const QString &fileName, const QString &wordCountText,
                          const QString &hitTypesText, TAdvOfficeStatusBar *mainStatusBar,
                          bool *stopped = nullptr);
    // Replaces the word list (and the list box's rows by the words as typed; the list box is
    // shown exactly when there are words).
    void SetWords(const TSearchWordItems &words);
    // Highlights every word of the list and rebuilds the list box from the hits.
    void HighlightAnySLS();
    void HighlightOneSL(int word);
    // Highlights the given strings (in the search syntax) as the word list.
    void AddStringsASSLsAndSeek(const QStringList &strings);
    // Highlights the lines of the text that occur whole in ComparisonWholeLines.
    void HighlightSimilarities();
    void InfoOnCurrentText(QString &text) const;
    // Asks for a file name and saves the highlighted text there as RTF.
    void TryToSaveAsRTF();
    // Saves the highlighted text as RTF (the two texts, when given, as paragraphs before it).
    // An existing file is replaced only when the user agrees; the old file stays whole when the
    // write fails, which is reported. True when written.
    bool AutoSaveAsRTF(const QString &fileName, const QString &text1 = {},
                       const QString &text2 = {});
    // Highlights the word list and saves the result as RTF into folder (made when needed),
    // named after the text with ".rtf", with text (and text2, when given) and the words with
    // hits, "word (count)" joined with "," in angle brackets, before it. True when written.
    bool HighlightAndSaveToRTF(const QString &folder, const QString &text);
    bool HighlightAndSaveToRTF(const QString &folder, const QString &text, const QString &text2);
    void GreyOutAnyMarkup();
    void TrimTheText(bool withProgress);

    // The list box's string-and-number query: the row's text and its hit count, or
    // kNoCountForRow for a row without one.
    std::int32_t RowCount(int row, QString *text = nullptr) const;

    QString current_short_filename;
    QPointer<TAdvOfficeStatusBar> PaiStatusBar;
    bool confirm_RTF_save = true;
    QStringList ComparisonWholeLines;

    struct Ui
    {
        QSplitter *AdvSplitter1 = nullptr;
        QListWidget *StyledListboxSLs = nullptr;
        TSourceTextRichEdit *SourceTextRich = nullptr;
        TPlotBar *PCPLotBar1 = nullptr;
        TAdvOfficeStatusBar *AdvOfficeStatusBar1 = nullptr;
        QMenu *PopupMenu1 = nullptr;
        QAction *HighlightAll1 = nullptr;
        QAction *HighlightSelected1 = nullptr;
        QAction *SaveAsRTF1 = nullptr;
        QAction *TrimTheText1 = nullptr;
        QAction *GreyOut1 = nullptr;
        QAction *InfoOnScores1 = nullptr;
        QAction *ShowRuler1 = nullptr;
    };
    Ui ui;

    // Status panel clicks: previous hit, next hit, Stop.
    void PanelClick(int panel);
    void HighlightAll1Click();
    void HighlightSelected1Click();
    void InfoOnScores1Click();
    void ShowRuler1Click();

protected:
    void DoCreateStuff() override;

private:
    void RebuildListBox();
    // Shows the plot of the hits, or hides it when there are none; true when shown.
    bool ShowHitsPlot();
    void SetStopPanelsEnabled(bool enabled);
    bool ProgressOnPanel(int panel, int percent);
    void StyledListboxSLsClick();
};

// The Highlighter page's "Load text && words": both files must exist and be readable; the
// viewer is made on first use and then reused. True when the text was shown. Otherwise a box
// owned by owner says which input is empty, which file is missing or could not be read; a
// load that was stopped, or a click while a load runs, says nothing.
bool HighlighterLoadTextAndWords(QObject *owner, const QString &sourceFile,
                                 const QString &wordsFile,
                                 std::unique_ptr<TFormOneTextFileShower> &viewer,
                                 TAdvOfficeStatusBar *mainStatusBar);
// The Highlighter page's "Edit": opens the word list in the user's editor (a box says so when
// no list is named).
void HighlighterEditWords(QObject *owner, const QString &wordsFile);

} // namespace dossierkit
