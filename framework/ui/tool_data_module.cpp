#include "framework/ui/tool_data_module.h"

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "platform/runtime/globals.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/styleable_form.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

std::int32_t Global_MessageHelpCtx = 0;

namespace {
TDataModuleLantrovex *g_instance = nullptr;

// The help context of a widget, kept in its "helpContext" property.
std::int32_t helpContextOf(const QWidget *w)
{
    return w->property("helpContext").toInt();
}
} // namespace

HelpOpeners &helpOpeners()
{
    static HelpOpeners openers{
        [](const QString &helpFile, std::int32_t) {
            // Local help is a folder of HTML pages; the file opens at its start page.
            if (!helpFile.isEmpty() && QFileInfo::exists(helpFile))
                QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
        },
        [](const QString &url) {
            const QUrl u(url);
            if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https") ||
                u.scheme() == QLatin1String("file"))
                QDesktopServices::openUrl(u);
        }};
    return openers;
}

TDataModuleLantrovex::TDataModuleLantrovex(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleLantrovex"));
    g_instance = this;
    auto &hooks = lx::frameworkHooks();
    hooks.updateAllMenuShortcuts = [this] { UpdateAllMenuShortCutsFromTextbuf(); };
    hooks.menuStylerHasStyle = [this](std::uint8_t style) { return m_menuStyle == style; };
    hooks.restyleMenuAndApp = [this] { SetMenuAndAppStylerToGLobalStyle(); };
}

TDataModuleLantrovex::~TDataModuleLantrovex()
{
    auto &hooks = lx::frameworkHooks();
    hooks.updateAllMenuShortcuts = nullptr;
    hooks.menuStylerHasStyle = nullptr;
    hooks.restyleMenuAndApp = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
}

TDataModuleLantrovex *TDataModuleLantrovex::instance()
{
    return g_instance;
}

bool TDataModuleLantrovex::HandleAHelpFileChoice(std::int32_t helpContext)
{
    switch (GetLXHelpAccessMode()) {
    case 0:
        if (helpOpeners().showLocalHelp)
            helpOpeners().showLocalHelp(ApplicationHelpFile(), helpContext);
        return true;
    case 1:
        if (helpOpeners().visitUrl)
            helpOpeners().visitUrl(HelpPageURL(helpContext));
        return false;
    default:
        return false;
    }
}

void TDataModuleLantrovex::HandleAppHelp()
{
    HandleAHelpFileChoice(Global_MessageHelpCtx);
}

std::int32_t TDataModuleLantrovex::GetTheBestHelpContext(std::int32_t suggested)
{
    if (suggested > 1000)
        return suggested;
    const QWidget *w = QApplication::widgetAt(QCursor::pos());
    if (!w)
        return 1000;
    std::int32_t context = helpContextOf(w);
    while (context <= 1000 && w->parentWidget()) {
        w = w->parentWidget();
        context = helpContextOf(w);
    }
    return context;
}

void TDataModuleLantrovex::SetMenuAndAppStylerToGLobalStyle()
{
    m_menuStyle = Global_TMSStyle;
    ApplySuiteStyle(Global_TMSStyle);
}

void TDataModuleLantrovex::UpdateAllMenuShortCutsFromTextbuf() {}
