#pragma once

// The shared data module every program but teacher creates before its main form: the suite's
// main menu (commands known by tag 0 to 224), shortcuts and check states kept in the settings
// library, the right-click item list, undo/redo captions, styles and context help.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QMenuBar;

class TDataModuleLantrovex : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleLantrovex(QObject *parent = nullptr);
    ~TDataModuleLantrovex() override;

    // The one data module of the program (null before it is made and after it is freed).
    static TDataModuleLantrovex *instance();

    // Help: mode 0 shows the local help for the context (true); mode 1 opens the help web page
    // (false); other modes do nothing (false).
    bool HandleAHelpFileChoice(std::int32_t helpContext);
    void HandleAppHelp();
    std::int32_t GetTheBestHelpContext(std::int32_t suggested);
    void SetMenuAndAppStylerToGLobalStyle();
    void UpdateAllMenuShortCutsFromTextbuf();
    // The style the menu styler has now.
    std::uint8_t MenuStylerStyle() const { return m_menuStyle; }

private:
    std::uint8_t m_menuStyle = 255;
};

// The context of the message being shown (for HandleAppHelp).
extern std::int32_t Global_MessageHelpCtx;
// How help is shown: replaced by tests to record instead of opening anything.
struct HelpOpeners
{
    std::function<void(const QString &helpFile, std::int32_t context)> showLocalHelp;
    std::function<void(const QString &url)> visitUrl;
};
HelpOpeners &helpOpeners();
