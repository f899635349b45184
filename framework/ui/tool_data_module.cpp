/*
 * Builds the main menu from a table of rows and then runs it: which items show, which can be
 * chosen, and their check marks, shortcuts and colours. The constructor builds the bar, collects
 * main_menu_list from it, fills the customisable lists from that and settles shortcut clashes
 * last, each step reading what the one before made. A click runs the action registered for the
 * item's tag or, when there is none, goes to the form last named as click target. Help requests
 * pass through replaceable openers picked by access mode. The framework hooks hold closures on the
 * object, which the destructor removes.
 */
#include "framework/ui/tool_data_module.h"

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "framework/ui/menu_utils.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/menu_dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/styleable_form.h"
#include "platform/styles/styles.h"
#include "platform/system/exit_flags.h"
#include "platform/system/globals.h"
#include "platform/system/tools.h"
#include "platform/widgets/application_utilities.h"
#include "runtime/lists/work_lx_base.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <algorithm>

// Carries the help context from LantrovexHelp1Click to HandleAppHelp, which takes no argument.
std::int32_t Global_MessageHelpCtx = 0;

namespace {
// Not owned. The object constructed last is the one instance() returns.
TDataModuleLantrovex *g_instance = nullptr;
// The main form that shows the menu: the owner of the menu's boxes when no window is active.
QPointer<QWidget> g_menuForm;

QWidget *boxOwner()
{
    QWidget *active = QApplication::activeWindow();
    return active ? active : g_menuForm.data();
}

// The help context of a widget, kept in its "helpContext" property.
std::int32_t helpContextOf(const QWidget *w)
{
    // A widget without the property gives 0, which helpContextFrom treats as having no context of
    // its own.
    return w->property("helpContext").toInt();
}

// The help context of a widget, or of the nearest parent that has one above 1000 (the last one
// read when none has).
std::int32_t helpContextFrom(const QWidget *w)
{
    // Example: a button with 0 inside a panel with 0 inside a dialog with 2040 gives 2040. The
    // widget passed in must not be null.
    std::int32_t context = helpContextOf(w);
    while (context <= 1000 && w->parentWidget()) {
        w = w->parentWidget();
        context = helpContextOf(w);
    }
    return context;
}

// Inclusive upper bound of the tags that can hold a shortcut, so loops over them run with <=.
constexpr int kLastMenuTag = 224;
// The suite's version, as the project gives it.
constexpr auto kSuiteVersion = u"8.0";

// A value in kB from a /proc file ("VmRSS:  1234 kB"); -1 when it cannot be read.
double procKilobytes(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    // The multiline option lets "^" match at each line start, and escape keeps the key literal.
    // The colon after the key stops it from matching a longer name that begins the same way.
    const QRegularExpression line(QLatin1Char('^') + QRegularExpression::escape(key) +
                                      QStringLiteral(":\\s*(\\d+)\\s*kB"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Tells the user that the help could not be shown, naming the file with its full path: it is
// missing, or nothing could show it.
void showHelpFileOrSayWhy(const QString &file, const std::function<bool()> &open)
{
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        const QString shown = path.isEmpty() ? QStringLiteral("help/index.html") : path;
        const QString folder =
            path.isEmpty() ? GetInstructionsFolder() : QFileInfo(path).absolutePath();
        lx::InformationMessage(
            boxOwner(), lx::FormatRes(u"_LXHelpFileMissingX", {QDir::toNativeSeparators(shown),
                                                               QDir::toNativeSeparators(folder)}));
        return;
    }
    // The opener is called only after the file was found, so a false result here means that
    // nothing could show it.
    if (!open())
        lx::InformationMessage(boxOwner(), lx::FormatRes(u"_LXHelpNotShownX", {path}));
}

// One row of the main menu table.
struct MenuRow
{
    // 0 for a heading on the bar, and one more for each submenu further in.
    int level;
    std::int32_t tag;
    // A pointer to the Ui member, through which buildMainMenu stores the finished action.
    QAction *TDataModuleLantrovex::Ui::*field;
    const char *name;
    const char16_t *caption;
    const char16_t *shortcut;
    unsigned flags;
    int group;
    const char16_t *hint;
};

using namespace lxmenu;
// The member pointer and the object name come from the same token, so an item's objectName is the
// name of its Ui field.
#define LX_MENU_ROW(level, tag, name, caption, shortcut, flags, group, hint)                       \
    MenuRow{level, tag, &TDataModuleLantrovex::Ui::name, #name, caption, shortcut, flags,          \
            group, hint},
// The order of rows carries the structure: a row belongs to the nearest row above it with a lower
// level.
const MenuRow kMainMenuRows[] = {LX_MAIN_MENU_ITEMS(LX_MENU_ROW)};
#undef LX_MENU_ROW

// Every item below item, depth first, headers before their items.
void collectItems(const QList<QAction *> &items, QList<QAction *> &into)
{
    for (QAction *item : items) {
        // Adding the header before its items is a rule other code depends on: FitMenuToTags walks
        // the list backwards to reach inner submenus first.
        into.append(item);
        collectItems(menuSubItems(item), into);
    }
}

// The light and dark ends of a style's gradients.
QColor gradientLightColour(int style)
{
    // Qt multiplies the colour's HSV value by 1.12 here and divides it by 1.12 for the dark end:
    // 200 becomes 224 and about 179.
    return lx::StyleColoursOf(style).background.lighter(112);
}

QColor gradientDarkColour(int style)
{
    return lx::StyleColoursOf(style).background.darker(112);
}

QString gradientCss(const TDataModuleLantrovex::Gradient &g)
{
    // With x fixed and y going from 0 to 1, the colour runs from g.from at the top to g.to at the
    // bottom.
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(g.from.name(), g.to.name());
}
} // namespace

HelpOpeners &helpOpeners()
{
    // A function-local static returned by reference: the caller can replace either opener, and the
    // change holds for every later request. ShowHelpInMode tests each for being empty before
    // calling it.
    static HelpOpeners openers{
        [](const QString &helpFile, std::int32_t) {
            // Local help is a folder of HTML pages; the file opens at its start page.
            showHelpFileOrSayWhy(helpFile, [&] {
                return lx::openHooks().openUrl(
                    QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()).toString());
            });
        },
        [](const QString &url) {
            // The suite's own help pages are local; any other address goes through the
            // runtime's checks, which report their own failures.
            const QUrl page(url);
            if (page.isLocalFile())
                showHelpFileOrSayWhy(page.toLocalFile(),
                                     [&] { return lx::openHooks().openUrl(url); });
            else
                (void)TryToVisit(nullptr, url);
        }};
    return openers;
}

TDataModuleLantrovex::TDataModuleLantrovex(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleLantrovex"));
    g_instance = this;
    auto &hooks = lx::frameworkHooks();
    // These closures capture this, so they must not outlive the object; the destructor resets the
    // same three.
    hooks.updateAllMenuShortcuts = [this] { UpdateAllMenuShortCutsFromTextbuf(); };
    hooks.menuStylerHasStyle = [this](std::uint8_t style) { return m_menuStyle == style; };
    hooks.restyleMenuAndApp = [this] { SetMenuAndAppStylerToGLobalStyle(); };

    SetAppFontNameAndSize();
    buildMainMenu();
    refreshTopLevelItems();
    // Filled once from the finished bar. Fitting, enabling and clash handling all walk this list,
    // so an item added to the menu later would be missed by them.
    collectItems(m_mainMenu->actions(), main_menu_list);
    BuildCustomisableMenuItemsLists();
    resolveShortcutClashes();
}

TDataModuleLantrovex::~TDataModuleLantrovex()
{
    auto &hooks = lx::frameworkHooks();
    hooks.updateAllMenuShortcuts = nullptr;
    hooks.menuStylerHasStyle = nullptr;
    hooks.restyleMenuAndApp = nullptr;
    // Only the current instance clears the pointer, so destroying an older object leaves a newer
    // one registered.
    if (g_instance == this)
        g_instance = nullptr;
    // The lists point at actions that belong to the menu bar, which still exists at this point, so
    // they are emptied before it goes.
    PopupMenuItems.Clear();
    CustomisableMenuItems.Clear();
    main_menu_list.clear();
    m_components.clear();
}

TDataModuleLantrovex *TDataModuleLantrovex::instance()
{
    return g_instance;
}

bool TDataModuleLantrovex::HandleAHelpFileChoice(std::int32_t helpContext)
{
    return ShowHelpInMode(GetLXHelpAccessMode(), helpContext);
}

bool TDataModuleLantrovex::ShowHelpInMode(int accessMode, std::int32_t helpContext)
{
    // The result tells which mode applied and not whether help appeared: true for mode 0, even
    // with no opener set, and false for mode 1 and all other values.
    switch (accessMode) {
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

void TDataModuleLantrovex::LantrovexHelp1Click()
{
    const QWidget *w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeWindow();
    // Stored before the call below, because HandleAppHelp reads the context from this global. With
    // neither a focused widget nor an active window it is 0.
    Global_MessageHelpCtx = w ? helpContextFrom(w) : 0;
    if (!CallGlobalHelpProc())
        HandleAppHelp();
}

void TDataModuleLantrovex::ContextHelp1Click()
{
    // Passing 0 suggests nothing, so the widget under the mouse pointer decides the context.
    HandleAHelpFileChoice(GetTheBestHelpContext(0));
}

QString TDataModuleLantrovex::AboutAndMemoryText()
{
    QString text = lx::FormatRes(u"_LXAboutTool", {Tool_Name(current_tool_var), kSuiteVersion});
    // VmRSS is the part of the process held in physical memory. The files give kB and the text
    // shows the value divided by 1024: 204800 becomes 200.
    const double inUse =
        procKilobytes(QStringLiteral("/proc/self/status"), QStringLiteral("VmRSS"));
    if (inUse >= 0)
        text += QStringLiteral("\n\n") + lx::FormatRes(u"_LXMemoryInUseX", {inUse / 1024.0});
    const QString meminfo = QStringLiteral("/proc/meminfo");
    const double available = procKilobytes(meminfo, QStringLiteral("MemAvailable"));
    const double total = procKilobytes(meminfo, QStringLiteral("MemTotal"));
    // A figure that could not be read is -1, and its line is then left out instead of showing a
    // wrong number.
    if (available >= 0 && total > 0)
        text += QLatin1Char('\n') +
                lx::FormatRes(u"_LXMemoryAvailableX", {available / 1024.0, total / 1024.0});
    return text;
}

void TDataModuleLantrovex::AboutMemory1Click()
{
    lx::InformationMessage(boxOwner(), AboutAndMemoryText());
}

void TDataModuleLantrovex::HandleAppHelp()
{
    HandleAHelpFileChoice(Global_MessageHelpCtx);
}

std::int32_t TDataModuleLantrovex::GetTheBestHelpContext(std::int32_t suggested)
{
    // Example: 1500 is returned as it is, while 0 or 1000 leads to the widget under the pointer.
    // With no widget of this program there, the result is 1000.
    if (suggested > 1000)
        return suggested;
    const QWidget *w = QApplication::widgetAt(QCursor::pos());
    return w ? helpContextFrom(w) : 1000;
}

void TDataModuleLantrovex::SetMenuAndAppStylerToGLobalStyle()
{
    ApplySuiteStyle(Global_TMSStyle);
    // Recorded for the menuStylerHasStyle hook, and needed by applyMenuStyleSheet, which does
    // nothing while the value is 255.
    m_menuStyle = Global_TMSStyle;
    const Gradient g{gradientLightColour(Global_TMSStyle), gradientDarkColour(Global_TMSStyle)};
    // All entries get the same gradient; applyMenuStyleSheet reads the first three for different
    // parts of the menu.
    m_gradients.fill(g);
    applyMenuStyleSheet();
}

void TDataModuleLantrovex::buildMainMenu()
{
    m_mainMenu = std::make_unique<QMenuBar>();
    m_mainMenu->setObjectName(QStringLiteral("MainMenuDModule"));
    // The menu open at each level while the rows are read.
    std::array<QMenu *, 3> open{};
    const std::size_t rowCount = std::size(kMainMenuRows);
    for (std::size_t i = 0; i < rowCount; ++i) {
        const MenuRow &row = kMainMenuRows[i];
        const QString name = QString::fromLatin1(row.name);
        // A row is a header when the next row lies deeper. With levels 0, 1, 1, 2 the third row
        // becomes a submenu and the others on level 1 stay plain. The last row is never a header.
        const bool hasSubItems = i + 1 < rowCount && kMainMenuRows[i + 1].level > row.level;
        QAction *item = nullptr;
        if (hasSubItems) {
            QWidget *parent =
                row.level == 0 ? static_cast<QWidget *>(m_mainMenu.get()) : open[row.level - 1];
            auto *menu = new QMenu(parent);
            menu->setObjectName(name);
            menu->setToolTipsVisible(true);
            if (row.level == 0)
                m_mainMenu->addMenu(menu);
            else
                open[row.level - 1]->addMenu(menu);
            // Set before the deeper rows are read, as they are added to open[level - 1]. A level
            // may therefore rise by one at most from row to row, and headers can be no deeper than
            // level 2.
            open[row.level] = menu;
            item = menu->menuAction();
        } else {
            // A plain item needs an open menu one level up, so each row on level 0 must be
            // followed by a deeper one.
            item = new QAction(open[row.level - 1]);
            open[row.level - 1]->addAction(item);
            // Connected before initMenuItem connects its own handler. Qt calls slots in the order
            // of connection, so a command runs while menuItemChecked still gives the state from
            // before the click.
            connect(item, &QAction::triggered, this, [this, item] { dispatchCommand(item); });
        }
        item->setObjectName(name);
        initMenuItem(item);
        setMenuItemTag(item, row.tag);
        setMenuItemCaption(item, QString::fromUtf16(row.caption));
        setMenuItemShortCut(item, TextToShortCut(QString::fromUtf16(row.shortcut)));
        const QString hint = QString::fromUtf16(row.hint);
        item->setToolTip(hint.isEmpty() ? QString() : hint);
        item->setStatusTip(hint);
        setMenuItemAutoCheck(item, row.flags & AC);
        // The item is already in its menu, which setMenuItemRadio needs to find the group. The
        // checked state comes later, so that checking this item can uncheck the others of its
        // group.
        if (row.flags & RI)
            setMenuItemRadio(item, row.group);
        setMenuItemShowsCheck(item,
                              (row.flags & (AC | RI)) || CheckableMenuItems().contains(row.tag));
        if (row.flags & CH)
            setMenuItemChecked(item, true);
        ui.*row.field = item;
        // Holds headers and plain items in row order, unlike m_commands, which is keyed by tag.
        // SetMenuCommand walks it, so the commands are registered only after the loop.
        m_components.append(item);
    }
    // The commands the data module itself carries out. Exit closes the main form through the
    // form's own connection.
    SetMenuCommand(menuItemTag(ui.Exit1), [this] { Exit1Click(); });
    SetMenuCommand(menuItemTag(ui.FastExit1), [this] { FastExit1Click(); });
    SetMenuCommand(menuItemTag(ui.LantrovexHelp1), [this] { LantrovexHelp1Click(); });
    SetMenuCommand(menuItemTag(ui.ContextHelp1), [this] { ContextHelp1Click(); });
    SetMenuCommand(menuItemTag(ui.AboutMemory1), [this] { AboutMemory1Click(); });
}

void TDataModuleLantrovex::SetMenuCommand(std::int32_t tag, std::function<void()> action)
{
    // A new action replaces the one the tag had, and an empty function removes it. The item is
    // then enabled or disabled at once, without waiting for the next fit.
    if (action)
        m_commands.insert(tag, std::move(action));
    else
        m_commands.remove(tag);
    for (QAction *item : m_components)
        if (menuItemTag(item) == tag && menuSubItems(item).isEmpty())
            item->setEnabled(commandAvailable(item));
}

bool TDataModuleLantrovex::HasMenuCommand(std::int32_t tag) const
{
    return m_commands.contains(tag);
}

void TDataModuleLantrovex::dispatchCommand(QAction *item)
{
    // The action is looked up at the time of the click, so one registered after the menu was built
    // works too. Without one nothing happens here, and the click target's own connection may
    // handle the click.
    const auto found = m_commands.constFind(menuItemTag(item));
    if (found != m_commands.cend() && *found)
        (*found)();
}

bool TDataModuleLantrovex::commandAvailable(const QAction *item) const
{
    // A hidden item counts as unavailable, and being disabled its shortcut cannot trigger it
    // either.
    if (!item->isVisible())
        return false;
    const std::int32_t tag = menuItemTag(item);
    // The target counts only while its form exists, as m_target turns null when the form is
    // deleted.
    return HasMenuCommand(tag) || (m_target && m_targetCommands.contains(tag));
}

void TDataModuleLantrovex::refreshEnabledCommands()
{
    for (QAction *item : main_menu_list)
        if (menuSubItems(item).isEmpty())
            item->setEnabled(commandAvailable(item));
}

void TDataModuleLantrovex::dropClickTarget()
{
    // Disconnecting comes first, so that no click can reach the old form from here on. The enabled
    // states are left alone; the callers refresh them.
    for (const QMetaObject::Connection &c : std::as_const(m_targetConnections))
        disconnect(c);
    m_targetConnections.clear();
    // When the form's destroyed signal leads here, m_target already reads null and the dying form
    // is not touched.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = nullptr;
    m_targetCommands = {};
    m_targetClosing = false;
}

void TDataModuleLantrovex::pointCommandsAt(const TMenuClickTarget &target)
{
    // The same form with the same commands keeps its connections. The handler is not part of the
    // comparison, so a form that changes onClick must change its commands too or be dropped first.
    if (target.form == m_target.data() && target.form && target.commands == m_targetCommands &&
        !m_targetConnections.isEmpty())
        return;
    dropClickTarget();
    // A target without a form or handler means no target: only commands registered with
    // SetMenuCommand stay available.
    if (!target.form || !target.onClick)
        return;
    m_target = target.form;
    m_targetCommands = target.commands;
    const std::function<void(QAction *)> onClick = target.onClick;
    for (QAction *item : std::as_const(main_menu_list)) {
        const std::int32_t tag = menuItemTag(item);
        if (!menuSubItems(item).isEmpty() || !m_targetCommands.contains(tag))
            continue;
        // The form is the connection's context: once it is freed the click goes nowhere.
        m_targetConnections << connect(item, &QAction::triggered, target.form,
                                       [this, onClick, item, tag] {
                                           // Tested at the time of the click. The data module's
                                           // own action wins, since dispatchCommand is connected
                                           // to the same signal and the command would otherwise
                                           // run twice.
                                           if (!HasMenuCommand(tag))
                                               onClick(item);
                                       });
    }
    // Kept with the other connections, so that a change of target also ends the watch on the old
    // form.
    m_targetConnections << connect(target.form, &QObject::destroyed, this, [this] {
        dropClickTarget();
        refreshEnabledCommands();
    });
    target.form->installEventFilter(this);
}

bool TDataModuleLantrovex::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target.data()) {
        switch (event->type()) {
        case QEvent::Close:
            // The filter sees the event before the form has accepted or refused it, so the flag
            // only notes the attempt and the target stays for now.
            m_targetClosing = true;
            break;
        case QEvent::Show:
            m_targetClosing = false;
            break;
        case QEvent::Hide:
            // A close that was accepted hides the form: its commands are no longer offered.
            if (m_targetClosing) {
                // A hide with no close before it skips this, so a form hidden for a while keeps
                // its commands.
                dropClickTarget();
                refreshEnabledCommands();
            }
            break;
        default:
            break;
        }
    }
    // The event is only observed here: passing it on lets the form handle it as usual.
    return QObject::eventFilter(watched, event);
}

void TDataModuleLantrovex::FitMenuToListType(TLantrovexList kind, TGrid_alternatives alternative)
{
    // The empty click target also drops the form that received commands before.
    FitMenuToListType(nullptr, {}, kind, alternative, nullptr, false);
}

void TDataModuleLantrovex::FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick,
                                             TLantrovexList kind, TGrid_alternatives alternative,
                                             const TLXBaseDataClass *dataList, bool HasMediaTags)
{
    // Done before the early return below, because another form may show the same kind of list.
    pointCommandsAt(AOnClick);
    if (last_menu_fit && last_menu_fit->for_list == kind &&
        last_menu_fit->for_grid == alternative) {
        // The same kind and alternative: captions and visibility stay; only where the
        // commands go may have changed.
        refreshEnabledCommands();
        return;
    }
    TMenuFittingRec fit;
    fit.for_list = kind;
    fit.for_grid = alternative;
    last_menu_fit = fit;
    // Updates are switched off only when they were on, so a caller that has already suspended the
    // bar finds it still suspended afterwards.
    const bool suspend = AMenu && AMenu->updatesEnabled();
    if (suspend)
        AMenu->setUpdatesEnabled(false);
    FitMenuToTags(VisibleMenuTagsForListType(kind, alternative), kind, dataList, HasMediaTags);
    if (suspend)
        AMenu->setUpdatesEnabled(true);
}

void TDataModuleLantrovex::FitMenuToTags(const TMenuTagSet &visible, TLantrovexList kind,
                                         const TLXBaseDataClass *dataList, bool HasMediaTags)
{
    m_fittedTags = {};
    TMenuCheckStates225 checks{};
    // The check states are fetched once for the whole pass and indexed by tag further down.
    GetAllMenuCheckStates(&checks);
    const auto inSet = [&](std::int32_t tag) { return tag >= 0 && visible.contains(tag); };
    const auto kindName = [](TLantrovexList k) { return ListTypeAsString(k); };
    for (QAction *item : main_menu_list) {
        const std::int32_t tag = menuItemTag(item);
        const QList<QAction *> subItems = menuSubItems(item);
        bool shown = inSet(tag);
        // A header with a negative tag has no entry in the set and shows when a direct sub-item's
        // tag is in it. The special cases below may still hide those sub-items, which the last
        // loop takes into account.
        if (tag < 0)
            shown = std::any_of(subItems.begin(), subItems.end(),
                                [&](const QAction *sub) { return inSet(menuItemTag(sub)); });
        bool showCheck = true;
        switch (tag) {
        case 66:
            if (shown)
                setMenuItemCaption(item, lx::FormatRes(u"_LXXToolMainControllerSettings",
                                                       {Tool_Name(current_tool_var)}));
            break;
        case -4:
            // Tool 5 offers this submenu only for lists of kind 21.
            if (current_tool_var == 5 && kind != 21) {
                shown = false;
                showCheck = false;
            }
            break;
        case 42:
        case 53:
            // In tool 0 these two need an IndexWordList; the other tools go by the set alone.
            shown = shown && (current_tool_var != 0 || kind == lxlist::IndexWordList);
            break;
        case 46:
            if (shown)
                m_fittedTags.include(46);
            break;
        case 75:
            shown = shown && HasMediaTags && current_tool_var == 1;
            break;
        case 79:
            if (!shown)
                break;
            // The caption becomes the name of a list type. In tool 0 a KeyWords list gives the
            // name of WordList, in tool 5 kind 22 gives the name of kind 29, and tool 4 keeps the
            // caption as it was.
            switch (current_tool_var) {
            case 0:
                setMenuItemCaption(item, kindName(kind == lxlist::KeyWords
                                                      ? lxlist::WordList
                                                      : RepresentativeListType(kind)));
                break;
            case 4:
                break;
            case 5:
                setMenuItemCaption(item, kindName(kind == 22 ? 29 : RepresentativeListType(kind)));
                break;
            default:
                // In the remaining tools the item shows only for kinds whose file data type is 0.
                shown = ListTypeToFileDataType(kind) == 0;
                setMenuItemCaption(item, kindName(RepresentativeListType(kind)));
                break;
            }
            break;
        case 151:
            shown = shown && Global_Reserved_For_Next_version;
            break;
        case 207: {
            // The active column needs a list with a set column.
            int column = -1;
            QString heading;
            if (dataList)
                dataList->GetCurrentSetColumnInfo(column, heading);
            // Without a data list the column keeps its -1 and the item is hidden. Columns count
            // from 0 but are shown from 1, so column 2 appears as 3.
            shown = column >= 0;
            if (shown)
                setMenuItemCaption(
                    item, lx::FormatRes(u"_LXActiveColumnNumberAndHeading", {column + 1, heading}));
            break;
        }
        default:
            break;
        }
        item->setVisible(shown);
        if (shown && showCheck && CheckableMenuItems().contains(tag)) {
            setMenuItemAutoCheck(item, true);
            // A tag beyond the end of the array counts as unchecked instead of being read past it.
            setMenuItemChecked(item, tag < static_cast<std::int32_t>(std::size(checks.checked)) &&
                                         checks.checked[static_cast<std::size_t>(tag)] != 0);
        }
        // A command that nothing carries out in this program is shown but cannot be chosen.
        if (subItems.isEmpty())
            item->setEnabled(commandAvailable(item));
    }
    // A submenu whose items the rules above all hid is hidden too, deepest first.
    for (auto it = main_menu_list.crbegin(); it != main_menu_list.crend(); ++it) {
        // Walking backwards meets a submenu after its own items and before the header above it, so
        // a submenu hidden here already counts as hidden when its parent is tested.
        const QList<QAction *> subItems = menuSubItems(*it);
        if (!subItems.isEmpty() && (*it)->isVisible() &&
            std::none_of(subItems.begin(), subItems.end(),
                         [](const QAction *sub) { return sub->isVisible(); }))
            (*it)->setVisible(false);
    }
}

void TDataModuleLantrovex::refreshTopLevelItems()
{
    for (QAction *item : m_mainMenu->actions()) {
        const std::int32_t tag = menuItemTag(item);
        // The headings on the bar take their state from the settings library; those that are not
        // checkable lose auto-check and keep their checked state.
        const bool checkable = CheckableMenuItems().contains(tag);
        setMenuItemAutoCheck(item, checkable);
        if (checkable)
            setMenuItemChecked(item, GetMenuItemChecked(tag));
    }
}

const TMenuTagSet &TDataModuleLantrovex::CustomisableMenuTags()
{
    // Tags missing here, such as 9, 16 and 27, never enter the customisable or popup lists,
    // whatever the settings hold. The set is built once and shared by reference.
    static constexpr TMenuTagSet kCustomisable{
        0,   1,   2,   3,   4,   5,   6,   7,   8,   10,  11,  12,  13,  14,  15,  17,  18,
        19,  20,  21,  22,  23,  24,  25,  26,  28,  29,  30,  31,  32,  33,  34,  35,  36,
        37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,
        54,  55,  59,  60,  61,  62,  63,  64,  65,  66,  69,  70,  72,  77,  78,  79,  80,
        81,  82,  83,  84,  85,  86,  87,  89,  90,  91,  95,  96,  97,  98,  99,  100, 101,
        103, 104, 105, 106, 107, 108, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121,
        126, 127, 130, 131, 141, 142, 143, 144, 145, 150, 153, 155, 164, 166, 167, 170, 175,
        176, 177, 178, 179, 180, 181, 182, 183, 184, 186, 194, 196, 197, 198, 199, 200, 201};
    return kCustomisable;
}

void TDataModuleLantrovex::BuildCustomisableMenuItemsLists()
{
    // Both lists are rebuilt from the start, so the method can be repeated after any change of
    // settings without doubling entries.
    CustomisableMenuItems.Clear();
    PopupMenuItems.Clear();
    for (QAction *item : main_menu_list) {
        // Besides separators and headers, an item whose caption is just "o" is passed over.
        if (menuItemIsSeparator(item) || menuItemCaption(item) == u"o" ||
            !menuSubItems(item).isEmpty() || !CustomisableMenuTags().contains(menuItemTag(item)))
            continue;
        const std::int32_t tag = menuItemTag(item);
        setMenuItemAutoCheck(item, true);
        setMenuItemChecked(item, GetMenuItemChecked(tag));
        if (GetPopupMenuTagInUse(tag))
            PopupMenuItems.AddOne(item);
        // MatchCaptionShortcutText compares captions exactly, so a caption with its "&" would not
        // match plain text. Rebuilding is harmless here, as a stripped caption is not stripped
        // twice.
        stripMenuItemHotkey(item);
        CustomisableMenuItems.AddOne(item);
    }
    for (TCustomisableMenuItemsList *list : {&CustomisableMenuItems, &PopupMenuItems})
        if (list->Count() > 1)
            list->Sort(CompareMenuItemHolders);
}

void TDataModuleLantrovex::AttachMainMenuTo(QMainWindow *form)
{
    QMenuBar *bar = form->menuBar();
    // The bar shows the same actions and does not take ownership of them. Check marks, captions
    // and visibility are therefore shared by all forms the menu is attached to.
    for (QAction *top : m_mainMenu->actions())
        bar->addAction(top);
    // Kept as a guarded pointer that turns null when the form and its bar are deleted;
    // applyMenuStyleSheet removes such entries.
    m_attachedBars.append(bar);
    g_menuForm = form;
    applyMenuStyleSheet();
    FitMenuToListType(lxlist::NoList, 29);
}

QAction *TDataModuleLantrovex::MenuItemByTag(std::int32_t tag) const
{
    // When a tag occurs twice, the first in row order is returned, headers included.
    for (QAction *item : m_components)
        if (menuItemTag(item) == tag)
            return item;
    return nullptr;
}

void TDataModuleLantrovex::FastExit1Click()
{
    // Set before exit is requested, so that code running during shutdown already finds the flag.
    global_no_check_exit = true;
    QCoreApplication::exit(0);
}

QString TDataModuleLantrovex::GetAMainMenuCaptionByTag(std::int32_t tag) const
{
    for (QAction *top : m_mainMenu->actions()) {
        QList<QAction *> subtree;
        collectItems({top}, subtree);
        QString caption;
        bool found = false;
        for (QAction *item : subtree) {
            if (menuItemTag(item) == tag) {
                // The loop goes on after a match, so the last item with the tag within a top-level
                // menu gives the caption. The first top-level menu with a match ends the search,
                // and an unknown tag gives an empty text.
                caption = menuItemCaption(item);
                found = true;
            }
        }
        if (found)
            return caption;
    }
    return {};
}

QString TDataModuleLantrovex::TagToCustomisableMenuCaption(std::int32_t tag) const
{
    // Only customisable items are searched, so a tag the menu has but the list lacks gives an
    // empty text.
    const QAction *item = CustomisableMenuItems.ItemAt(CustomisableMenuItems.TagIndexOf(tag));
    return item ? menuItemCaption(item) : QString();
}

void TDataModuleLantrovex::HandleUnOrRedoAction(const QString &caption, bool IsARedoAction,
                                                std::int32_t actions_in_list)
{
    QAction *item = IsARedoAction ? ui.ReDo1 : ui.Undo1;
    // An empty caption leaves the present one, which is how ResetUnOrRedoActions disables both
    // items without renaming them.
    if (!caption.isEmpty())
        setMenuItemCaption(item, caption);
    // This state lasts until SetMenuCommand, refreshEnabledCommands or a new fit works it out
    // again from commandAvailable.
    item->setEnabled(actions_in_list > 0);
}

void TDataModuleLantrovex::ResetUnOrRedoActions()
{
    HandleUnOrRedoAction(QString(), true, 0);
    HandleUnOrRedoAction(QString(), false, 0);
}

void TDataModuleLantrovex::applyMenuStyleSheet()
{
    if (m_menuStyle == 255)
        return;
    const QString menus =
        QStringLiteral("QMenu::item:selected { background: %1; }").arg(gradientCss(m_gradients[0]));
    // The menus are children of this bar and inherit its style sheet, even when they open from
    // another form's bar. The attached bars need their own sheet, set below.
    m_mainMenu->setStyleSheet(menus);
    const QString bar = QStringLiteral("QMenuBar { background: %1; } "
                                       "QMenuBar::item:selected { background: %2; }")
                            .arg(gradientCss(m_gradients[1]), gradientCss(m_gradients[2]));
    // Bars deleted with their forms have left null pointers, which must go before the loop calls
    // into each entry.
    m_attachedBars.removeAll(nullptr);
    for (const QPointer<QMenuBar> &b : m_attachedBars)
        b->setStyleSheet(bar);
}

void TDataModuleLantrovex::SetMenuItemVisible(std::int32_t tag, bool is_visible)
{
    // Only tag 7 has an effect; other tags are ignored.
    if (tag == 7)
        ui.computeMatches1->setVisible(is_visible);
}

void TDataModuleLantrovex::SetTypeSetEditMenuItems(std::uint8_t mode)
{
    // Each of the three is set explicitly, so a mode above 2 leaves them all unchecked.
    setMenuItemChecked(ui.typeinchoice1, mode == 0);
    setMenuItemChecked(ui.SetCategoriesChoice1, mode == 1);
    setMenuItemChecked(ui.editingdataChoice1, mode == 2);
}

void TDataModuleLantrovex::SetRightClickMenuItems(const QStringList *texts)
{
    // Null leaves the current choice as it is, whereas an empty list goes on to clear it and sets
    // nothing new.
    if (!texts)
        return;
    ClearPopupMenuTagsInUse();
    // At most ten texts count: with 12 the last index is 9, and with none it is -1, so the loop
    // does not run.
    const qsizetype last = std::min<qsizetype>(texts->size() - 1, 9);
    for (qsizetype i = 0; i <= last; ++i) {
        QString caption = texts->at(i);
        const qsizetype colon = caption.indexOf(QLatin1Char(':'));
        // "Concord:Ctrl+C" is cut to "Concord", since the list is searched by caption alone. A
        // text that matches no customisable item is skipped.
        if (colon >= 0)
            caption.truncate(colon);
        const int index = CustomisableMenuItems.CaptionIndexOf(caption.trimmed());
        // This marks the tag only; PopupMenuItems picks it up when BuildCustomisableMenuItemsLists
        // next runs.
        if (index >= 0)
            SetPopupMenuTagInUse(CustomisableMenuItems.TagAt(index));
    }
}

void TDataModuleLantrovex::CheckMenuCompatibility(QString &popupstr) const
{
    MatchCaptionShortcutText(QLatin1Char(':'), popupstr, CustomisableMenuItems);
}

bool TDataModuleLantrovex::RedoMenuItemsCheckStates(std::uint8_t direction)
{
    if (GetMenuAltered()) {
        // Direction 0 copies the library's states to the menu and 1 copies the menu's states to
        // the library. Any other value changes no state but still clears the altered flag.
        ForEachMenuItemOnceWithFlag(m_components, direction, [](QAction *item, int dir) {
            const std::int32_t tag = menuItemTag(item);
            // Tag 0 is left out along with the negative header tags.
            if (tag <= 0 || !CheckableMenuItems().contains(tag))
                return;
            const bool inLibrary = GetMenuItemChecked(tag);
            if (menuItemChecked(item) == inLibrary)
                return;
            if (dir == 0)
                setMenuItemChecked(item, inLibrary);
            else if (dir == 1)
                SetMenuItemChecked(tag, menuItemChecked(item));
        });
        SetMenuAltered(false);
    }
    return false;
}

void TDataModuleLantrovex::UpdateAllMenuShortCutsFromTextbuf()
{
    ForEachMenuItemOnce(m_components, [](QAction *item) {
        const std::int32_t tag = menuItemTag(item);
        if (tag > 0)
            setMenuItemShortCut(item, GetMenuShortcut(tag, 0));
    });
    // Popup use and checked states are read again from the settings as well. Clashes are settled
    // last, because the new shortcuts may have made or ended some.
    BuildCustomisableMenuItemsLists();
    resolveShortcutClashes();
}

bool TDataModuleLantrovex::TryToSetAShortCut(std::int32_t tag, const QString &FunctionName,
                                             TShortCut aShortcut)
{
    TMenuShortcuts225 current{};
    GetMenuCurrentShortcuts(&current);
    // The check is skipped for shortcut 0, meaning none, which many items may share, and for an
    // empty function name, which thus forces the setting.
    if (!FunctionName.isEmpty() && aShortcut != 0) {
        for (int other = 0; other <= kLastMenuTag; ++other) {
            if (other == tag || current.shortcut[other] != aShortcut)
                continue;
            // The message needs the name of the holder; when the menu has no caption for that tag,
            // the shortcut is refused without one.
            const QString holder = GetAMainMenuCaptionByTag(other);
            if (!holder.isEmpty())
                lx::MenuShortcutAlreadyInUse(nullptr, ShortCutToText(aShortcut), FunctionName,
                                             holder);
            return false;
        }
    }
    // Only the settings library changes here. The overload that takes an action also updates the
    // menu item.
    SetMenuShortcut(tag, 0, aShortcut);
    return true;
}

bool TDataModuleLantrovex::TryToSetAShortCut(QAction *AMenuItem, TShortCut aShortcut)
{
    if (!TryToSetAShortCut(menuItemTag(AMenuItem), menuItemCaption(AMenuItem), aShortcut))
        return false;
    // Reached only after the library has accepted the shortcut, so the menu never shows one that
    // was refused.
    setMenuItemShortCut(AMenuItem, aShortcut);
    resolveShortcutClashes();
    return true;
}

void TDataModuleLantrovex::resolveShortcutClashes()
{
    QHash<TShortCut, QAction *> first;
    for (QAction *item : main_menu_list) {
        const TShortCut shortcut = menuItemShortCut(item);
        // Items without a shortcut are passed over, or the first of them would make all the others
        // count as clashes.
        if (shortcut == 0)
            continue;
        // The order of main_menu_list decides: of two items with Ctrl+F the upper one gets the
        // key. Every context is set anew on each run, so an item regains its window shortcut once
        // the clash is gone.
        const bool taken = first.contains(shortcut);
        if (!taken)
            first.insert(shortcut, item);
        // A widget shortcut of an item in a menu fires only inside that menu: the item still
        // shows its shortcut, and the window's key goes to the first item alone.
        item->setShortcutContext(taken ? Qt::WidgetShortcut : Qt::WindowShortcut);
    }
}
