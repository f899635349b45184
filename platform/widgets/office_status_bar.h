#pragma once

// A status bar of numbered panels (text, progress bar, Stop button), as the suite's tools use
// it: 0 percentage text, 1 short message, 2 overall bar, 3 current-task bar, 4 elapsed time,
// 5 lines saved, 6 time to go, 8 Stop, 9 help, 10 long message (lx::StatusPanel).

#include "platform/dialogs/status_panels.h"

#include <QStatusBar>
#include <QVector>

class QLabel;
class QProgressBar;
class QToolButton;

class TAdvOfficeStatusBar : public QStatusBar, public lx::StatusPanels
{
    Q_OBJECT
public:
    explicit TAdvOfficeStatusBar(QWidget *parent = nullptr);

    // Lays out the working panels 0 to 10 (the runtime's InitStatusBar).
    void initPanels();
    // Adds one more text panel at the end and returns its index.
    int addTextPanel(int width);
    void setPanelWidth(int panel, int width);
    // Whether a panel takes room in the bar. Panels 4 to 7 take none until a program shows
    // them; a program may also leave out panels it never fills.
    void setPanelShown(int panel, bool shown);
    bool panelShown(int panel) const;

    int panelCount() const override;
    void setPanelText(int panel, const QString &text) override;
    QString panelText(int panel) const override;
    void setPanelStyle(int panel, lx::PanelStyle style) override;
    lx::PanelStyle panelStyle(int panel) const override;
    void setPanelProgress(int panel, int percent) override;
    int panelProgress(int panel) const override;
    void setStopEnabled(int panel, bool enabled) override;
    bool stopEnabled(int panel) const override;

    // The widget that shows a panel (for tests and for clicks).
    QWidget *panelWidget(int panel) const;

Q_SIGNALS:
    void panelClicked(int panel);
    void panelDoubleClicked(int panel);
    void panelRightClicked(int panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Panel
    {
        QLabel *label = nullptr;
        QProgressBar *bar = nullptr;
        QToolButton *button = nullptr;
        lx::PanelStyle style = lx::PanelStyle::Text;
        bool shown = true;
    };
    void showStyle(Panel &p);
    int indexOf(QObject *widget) const;

    QVector<Panel> m_panels;
};

// The runtime's InitStatusBar.
void InitStatusBar(TAdvOfficeStatusBar *bar);
