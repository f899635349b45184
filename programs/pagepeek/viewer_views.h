#pragma once

// pagepeek's two views over the file's bytes. Both draw only the rows on screen from a 64-bit
// top row (a Qt item model's int rows would cap the dump at 4 GiB); a scroll bar's int range
// is scaled when there are more rows than it can count.

#include "platform/text/stream_decoder.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>

class ViewedFile;

// A scroll area of rows of one height, from a 64-bit top row, with a current row. Rows wider
// than the viewport (a content width set) scroll sideways.
class TRowScrollView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TRowScrollView(QWidget *parent = nullptr);

    void setRowCount(std::int64_t rows);
    std::int64_t rowCount() const { return m_rows; }
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // The width rows are drawn in; the viewport's width when that is larger (0: always it).
    void setContentWidth(int width);
    int contentWidth() const { return m_contentWidth; }
    // The first row shown (kept within the rows).
    std::int64_t topRow() const { return m_top; }
    void setTopRow(std::int64_t row);
    // The selected row; -1 when none.
    std::int64_t currentRow() const { return m_current; }
    void setCurrentRow(std::int64_t row);
    // Rows that fit in the viewport (at least 1).
    std::int64_t visibleRows() const;
    // The row at a viewport position; -1 past the last row.
    std::int64_t rowAt(int y) const;
    void refresh() { viewport()->update(); }

Q_SIGNALS:
    void clicked();
    void keyReleased(int key);
    void currentRowChanged(std::int64_t row);

protected:
    // Draws one row into rect.
    virtual void drawRow(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                         bool focused) = 0;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    std::int64_t maxTop() const;

    std::int64_t m_rows = 0;
    std::int64_t m_top = 0;
    std::int64_t m_current = -1;
    int m_rowHeight = 16;
    int m_contentWidth = 0;
    bool m_settingBar = false;
};

// The dump (ListBoxLeft): the form draws each row.
class TDumpListView final : public TRowScrollView
{
    Q_OBJECT
public:
    using DrawItem = std::function<void(QPainter &, std::int64_t, const QRect &, bool, bool)>;
    using TRowScrollView::TRowScrollView;
    DrawItem OnDrawItem;

protected:
    void drawRow(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                 bool focused) override;
};

// How the text view decodes the bytes: by the byte-order mark; else UTF-8 when the file's
// first chunk is well-formed UTF-8; else the code page.
struct TextEncoding
{
    lx::text::StreamDecoder::Kind kind = lx::text::StreamDecoder::Kind::CodePage;
    int codePage = 1252;
    int bomLength = 0;
};
// Judges the encoding from the file's first bytes (up to kFirstChunk of them).
inline constexpr std::int64_t kFirstChunk = 64 * 1024;
TextEncoding JudgeTextEncoding(ViewedFile &file, int codePage);

// The text of the bytes [start, start + length) of the file: rows of the text view are byte
// ranges, so every position is a byte offset. A UTF-8 character cut by start belongs to the
// row before (its continuation bytes are skipped); one cut by the end is completed from the
// bytes after. Units below 32 and U+FEFF show as blanks.
QString DecodeTextRow(ViewedFile &file, std::int64_t start, std::int64_t length,
                      const TextEncoding &encoding);

// The decoded text (TextStringGridVirtual1): rows of kTextRowBytes bytes; the highlighted
// position is a byte offset.
class TTextGridView final : public TRowScrollView
{
    Q_OBJECT
public:
    static constexpr std::int64_t kTextRowBytes = 64;
    explicit TTextGridView(QWidget *parent = nullptr);

    // The file to show (not owned); null shows nothing.
    void setSource(ViewedFile *file, std::int64_t size, const TextEncoding &encoding);
    void clear() { setSource(nullptr, 0, {}); }
    bool hasSource() const { return m_file != nullptr; }
    const TextEncoding &encoding() const { return m_encoding; }
    // Highlights the row holding the byte offset and brings it into view; -1 removes it.
    void setHighlightOffset(std::int64_t offset);
    std::int64_t highlightOffset() const { return m_highlight; }
    QString rowText(std::int64_t row) const;

protected:
    void drawRow(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                 bool focused) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ViewedFile *m_file = nullptr;
    std::int64_t m_size = 0;
    TextEncoding m_encoding;
    std::int64_t m_highlight = -1;
};
