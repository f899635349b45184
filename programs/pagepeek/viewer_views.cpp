#include "programs/pagepeek/viewer_views.h"

#include "platform/text/codepages.h"
#include "programs/pagepeek/viewed_file.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// The scroll bar counts at most this many steps; more rows are scaled onto them.
constexpr std::int64_t kBarSteps = 1 << 30;
} // namespace

TRowScrollView::TRowScrollView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
}

std::int64_t TRowScrollView::visibleRows() const
{
    return std::max<std::int64_t>(1, viewport()->height() / std::max(1, m_rowHeight));
}

std::int64_t TRowScrollView::maxTop() const
{
    return std::max<std::int64_t>(0, m_rows - visibleRows());
}

void TRowScrollView::setRowCount(std::int64_t rows)
{
    m_rows = std::max<std::int64_t>(0, rows);
    if (m_current >= m_rows)
        m_current = -1;
    m_top = std::min(m_top, maxTop());
    updateScrollBar();
    viewport()->update();
}

void TRowScrollView::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    m_top = std::min(m_top, maxTop());
    updateScrollBar();
    viewport()->update();
}

void TRowScrollView::setContentWidth(int width)
{
    width = std::max(0, width);
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    updateScrollBar();
    viewport()->update();
}

void TRowScrollView::setTopRow(std::int64_t row)
{
    row = std::clamp<std::int64_t>(row, 0, maxTop());
    if (row == m_top)
        return;
    m_top = row;
    updateScrollBar();
    viewport()->update();
}

void TRowScrollView::setCurrentRow(std::int64_t row)
{
    if (row >= m_rows)
        row = m_rows - 1;
    if (row < -1)
        row = -1;
    if (row == m_current)
        return;
    m_current = row;
    if (row >= 0) {
        if (row < m_top)
            setTopRow(row);
        else if (row >= m_top + visibleRows())
            setTopRow(row - visibleRows() + 1);
    }
    viewport()->update();
    Q_EMIT currentRowChanged(row);
}

std::int64_t TRowScrollView::rowAt(int y) const
{
    const std::int64_t row = m_top + y / std::max(1, m_rowHeight);
    return y >= 0 && row < m_rows ? row : -1;
}

void TRowScrollView::updateScrollBar()
{
    const std::int64_t top = maxTop();
    const std::int64_t steps = std::min(top, kBarSteps);
    m_settingBar = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, int(steps));
    bar->setPageStep(int(std::min<std::int64_t>(visibleRows(), INT_MAX)));
    bar->setSingleStep(1);
    // Scaled: the bar's value stands for a share of the rows.
    const std::int64_t value =
        top <= kBarSteps ? m_top : std::int64_t((long double)m_top * steps / top);
    bar->setValue(int(value));
    QScrollBar *across = horizontalScrollBar();
    across->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    across->setPageStep(std::max(1, viewport()->width()));
    across->setSingleStep(std::max(1, m_rowHeight));
    m_settingBar = false;
}

void TRowScrollView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        viewport()->update();
    // Only the vertical bar moves the top row: read back from a scaled bar, it is less exact.
    if (m_settingBar || dy == 0)
        return;
    const std::int64_t top = maxTop();
    const std::int64_t value = verticalScrollBar()->value();
    m_top = top <= kBarSteps
                ? value
                : std::int64_t((long double)value * top /
                               std::max<std::int64_t>(1, verticalScrollBar()->maximum()));
    m_top = std::clamp<std::int64_t>(m_top, 0, top);
    viewport()->update();
}

void TRowScrollView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, palette().color(QPalette::Base));
    const std::int64_t shown = visibleRows() + 1;
    const int left = -horizontalScrollBar()->value();
    const int width = std::max(area.width(), m_contentWidth);
    for (std::int64_t i = 0; i < shown && m_top + i < m_rows; ++i) {
        const std::int64_t row = m_top + i;
        const QRect rect(left, int(i) * m_rowHeight, width, m_rowHeight);
        p.save();
        drawRow(p, row, rect, row == m_current, row == m_current && hasFocus());
        p.restore();
    }
}

void TRowScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_top = std::min(m_top, maxTop());
    updateScrollBar();
}

void TRowScrollView::mousePressEvent(QMouseEvent *event)
{
    const std::int64_t row = rowAt(int(event->position().y()));
    if (row >= 0)
        setCurrentRow(row);
    setFocus(Qt::MouseFocusReason);
    Q_EMIT clicked();
}

void TRowScrollView::keyPressEvent(QKeyEvent *event)
{
    std::int64_t row = m_current < 0 ? m_top : m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        row -= visibleRows();
        break;
    case Qt::Key_PageDown:
        row += visibleRows();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = m_rows - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setCurrentRow(std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(0, m_rows - 1)));
}

void TRowScrollView::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    Q_EMIT keyReleased(event->key());
}

void TRowScrollView::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() == 0) {
        // A sideways wheel moves the horizontal bar.
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int steps = event->angleDelta().y() / 40;
    setTopRow(m_top - steps);
    event->accept();
}

void TDumpListView::drawRow(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                            bool focused)
{
    if (OnDrawItem)
        OnDrawItem(p, row, rect, selected, focused);
}

TextEncoding JudgeTextEncoding(ViewedFile &file, int codePage)
{
    using Kind = lx::text::StreamDecoder::Kind;
    TextEncoding e;
    e.codePage = codePage;
    std::vector<std::uint8_t> head(std::size_t(std::min(kFirstChunk, file.size())));
    file.read(0, head.data(), std::int64_t(head.size()));
    const QByteArrayView bytes(head.data(), qsizetype(head.size()));
    switch (lx::text::DetectBom(bytes)) {
    case lx::text::Bom::Utf8:
        e.kind = Kind::Utf8;
        e.bomLength = 3;
        return e;
    case lx::text::Bom::Utf16LE:
        e.kind = Kind::Utf16LE;
        e.bomLength = 2;
        return e;
    case lx::text::Bom::Utf16BE:
        e.kind = Kind::Utf16BE;
        e.bomLength = 2;
        return e;
    case lx::text::Bom::None:
        break;
    }
    lx::text::Utf8Checker checker;
    checker.feed(bytes);
    // A sequence cut by the chunk's end is no fault; one cut by the file's end is.
    const bool whole = std::int64_t(head.size()) == file.size();
    e.kind = (whole ? checker.valid() : checker.wellFormedSoFar()) ? Kind::Utf8 : Kind::CodePage;
    return e;
}

QString DecodeTextRow(ViewedFile &file, std::int64_t start, std::int64_t length,
                      const TextEncoding &encoding)
{
    using Kind = lx::text::StreamDecoder::Kind;
    std::int64_t from = std::max<std::int64_t>(start, encoding.bomLength);
    std::int64_t to = std::min(start + length, file.size());
    if (from >= to)
        return {};
    if (encoding.kind == Kind::Utf8) {
        // Skip the tail of a character that began in the row before; complete the last one.
        std::uint8_t lead[3];
        file.read(from, lead, 3);
        for (int i = 0; i < 3 && from > encoding.bomLength && from < to && (lead[i] & 0xC0) == 0x80;
             ++i)
            ++from;
        std::uint8_t tail[3];
        file.read(to, tail, 3);
        for (int i = 0; i < 3 && to < file.size() && (tail[i] & 0xC0) == 0x80; ++i)
            ++to;
    }
    std::vector<std::uint8_t> bytes(std::size_t(to - from));
    file.read(from, bytes.data(), to - from);
    QString text;
    lx::text::StreamDecoder decoder(encoding.kind, encoding.codePage);
    decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())), true, text);
    for (QChar &c : text)
        if (c.unicode() < 32 || c.unicode() == 0xFEFF)
            c = u' ';
    return text;
}

TTextGridView::TTextGridView(QWidget *parent) : TRowScrollView(parent) {}

void TTextGridView::setSource(ViewedFile *file, std::int64_t size, const TextEncoding &encoding)
{
    m_file = file;
    m_size = file ? size : 0;
    m_encoding = encoding;
    m_highlight = -1;
    setCurrentRow(-1);
    setTopRow(0);
    setRowCount(file ? (m_size + kTextRowBytes - 1) / kTextRowBytes : 0);
}

void TTextGridView::setHighlightOffset(std::int64_t offset)
{
    m_highlight = offset;
    if (offset < 0) {
        setCurrentRow(-1);
        return;
    }
    const std::int64_t row = offset / kTextRowBytes;
    setCurrentRow(row);
    setTopRow(row - visibleRows() / 2);
}

QString TTextGridView::rowText(std::int64_t row) const
{
    if (!m_file || row < 0 || row >= rowCount())
        return {};
    return DecodeTextRow(*m_file, row * kTextRowBytes, kTextRowBytes, m_encoding);
}

void TTextGridView::drawRow(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                            bool focused)
{
    const QPalette &pal = palette();
    p.fillRect(rect, selected ? pal.highlight() : pal.base());
    p.setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect.adjusted(4, 0, -4, 0);
    p.setLayoutDirection(layoutDirection());
    p.drawText(inner, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), rowText(row));
    if (focused) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void TTextGridView::mousePressEvent(QMouseEvent *event)
{
    const std::int64_t row = rowAt(int(event->position().y()));
    if (row >= 0)
        m_highlight = row * kTextRowBytes;
    TRowScrollView::mousePressEvent(event);
}
