#include "platform/widgets/office_status_bar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>

TAdvOfficeStatusBar::TAdvOfficeStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void TAdvOfficeStatusBar::initPanels()
{
    if (!m_panels.isEmpty())
        return;
    static const int widths[] = {40, 200, 90, 90, 0, 0, 0, 0, 60, 30, 0};
    for (int i = 0; i <= lx::spLongMessage; ++i) {
        Panel p;
        if (i == lx::spStop || i == lx::spHelp) {
            p.button = new QToolButton(this);
            p.button->setObjectName(QStringLiteral("panel%1").arg(i));
            p.button->setText(i == lx::spStop ? tr("Stop") : QStringLiteral("?"));
            p.button->setAutoRaise(true);
            const int panel = i;
            connect(p.button, &QToolButton::clicked, this,
                    [this, panel] { Q_EMIT panelClicked(panel); });
            addWidget(p.button);
        } else {
            p.label = new QLabel(this);
            p.label->setObjectName(QStringLiteral("panel%1").arg(i));
            p.label->installEventFilter(this);
            p.bar = new QProgressBar(this);
            p.bar->setObjectName(QStringLiteral("panel%1bar").arg(i));
            p.bar->setRange(0, 100);
            p.bar->setTextVisible(false);
            p.bar->setMaximumHeight(14);
            p.bar->hide();
            if (widths[i] > 0) {
                p.label->setMinimumWidth(widths[i]);
                p.bar->setFixedWidth(widths[i]);
            }
            // Panels 4 to 7 take no room until a program shows them (4 to 6 are the run-time
            // panels of the programs that use them; 7 is reserved).
            if (i >= lx::spElapsedTime && i <= 7) {
                p.shown = false;
                p.label->hide();
            }
            if (i == lx::spLongMessage)
                addWidget(p.label, 1);
            else
                addWidget(p.label);
            addWidget(p.bar);
        }
        m_panels.append(p);
    }
}

int TAdvOfficeStatusBar::addTextPanel(int width)
{
    Panel p;
    p.label = new QLabel(this);
    p.label->setObjectName(QStringLiteral("panel%1").arg(m_panels.size()));
    p.label->setMinimumWidth(width);
    p.label->installEventFilter(this);
    addPermanentWidget(p.label);
    m_panels.append(p);
    return m_panels.size() - 1;
}

void TAdvOfficeStatusBar::setPanelWidth(int panel, int width)
{
    if (panel < 0 || panel >= m_panels.size())
        return;
    Panel &p = m_panels[panel];
    if (p.label)
        p.label->setFixedWidth(width);
    if (p.bar)
        p.bar->setFixedWidth(width);
}

void TAdvOfficeStatusBar::setPanelShown(int panel, bool shown)
{
    if (panel < 0 || panel >= m_panels.size())
        return;
    Panel &p = m_panels[panel];
    p.shown = shown;
    if (p.button)
        p.button->setVisible(shown);
    else
        showStyle(p);
}

bool TAdvOfficeStatusBar::panelShown(int panel) const
{
    return panel >= 0 && panel < m_panels.size() && m_panels[panel].shown;
}

int TAdvOfficeStatusBar::panelCount() const
{
    return m_panels.size();
}

void TAdvOfficeStatusBar::setPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel >= m_panels.size())
        return;
    Panel &p = m_panels[panel];
    if (p.label)
        p.label->setText(text);
    else if (p.button)
        p.button->setText(text);
}

QString TAdvOfficeStatusBar::panelText(int panel) const
{
    if (panel < 0 || panel >= m_panels.size())
        return {};
    const Panel &p = m_panels[panel];
    return p.label ? p.label->text() : p.button ? p.button->text() : QString();
}

void TAdvOfficeStatusBar::showStyle(Panel &p)
{
    if (!p.label || !p.bar)
        return;
    const bool bar = p.style == lx::PanelStyle::ProgressBar;
    p.bar->setVisible(p.shown && bar);
    p.label->setVisible(p.shown && !bar);
}

void TAdvOfficeStatusBar::setPanelStyle(int panel, lx::PanelStyle style)
{
    if (panel < 0 || panel >= m_panels.size())
        return;
    m_panels[panel].style = style;
    showStyle(m_panels[panel]);
}

lx::PanelStyle TAdvOfficeStatusBar::panelStyle(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel].style : lx::PanelStyle::Text;
}

void TAdvOfficeStatusBar::setPanelProgress(int panel, int percent)
{
    if (panel < 0 || panel >= m_panels.size() || !m_panels[panel].bar)
        return;
    Panel &p = m_panels[panel];
    p.bar->setValue(qBound(0, percent, 100));
    // A progress value shows as a bar in any style; 0 in the text style clears it.
    if (p.style == lx::PanelStyle::Text && percent > 0) {
        p.bar->setVisible(p.shown);
        p.label->setVisible(false);
    } else if (p.style == lx::PanelStyle::Text) {
        showStyle(p);
    }
}

int TAdvOfficeStatusBar::panelProgress(int panel) const
{
    if (panel < 0 || panel >= m_panels.size() || !m_panels[panel].bar)
        return 0;
    return m_panels[panel].bar->value();
}

void TAdvOfficeStatusBar::setStopEnabled(int panel, bool enabled)
{
    if (panel >= 0 && panel < m_panels.size() && m_panels[panel].button)
        m_panels[panel].button->setEnabled(enabled);
}

bool TAdvOfficeStatusBar::stopEnabled(int panel) const
{
    return panel >= 0 && panel < m_panels.size() && m_panels[panel].button &&
           m_panels[panel].button->isEnabled();
}

QWidget *TAdvOfficeStatusBar::panelWidget(int panel) const
{
    if (panel < 0 || panel >= m_panels.size())
        return nullptr;
    const Panel &p = m_panels[panel];
    if (p.button)
        return p.button;
    return p.bar && p.bar->isVisible() ? static_cast<QWidget *>(p.bar) : p.label;
}

int TAdvOfficeStatusBar::indexOf(QObject *widget) const
{
    for (int i = 0; i < m_panels.size(); ++i)
        if (m_panels[i].label == widget || m_panels[i].bar == widget)
            return i;
    return -1;
}

bool TAdvOfficeStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    const int panel = indexOf(watched);
    if (panel >= 0) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton)
                Q_EMIT panelClicked(panel);
            else if (me->button() == Qt::RightButton)
                Q_EMIT panelRightClicked(panel);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Q_EMIT panelDoubleClicked(panel);
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

void InitStatusBar(TAdvOfficeStatusBar *bar)
{
    if (bar)
        bar->initPanels();
}
