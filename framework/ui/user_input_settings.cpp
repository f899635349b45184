/*
 * Applies the user's input settings to a form: custom dead keys, the keyboard layout choice and
 * the file dialog option. ApplyUserInputSettingsToForm loads the dead-key rules into one global
 * list and installs an application-wide event filter that looks each typed character up in it. The
 * layout and dead-key flags are shared by all forms, while the dialog option is read again and
 * written into the widgets of each form.
 */
#include "framework/ui/user_input_settings.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/widgets/choosers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>

#include <memory>

namespace {
struct InputState
{
    bool deadKeysLoaded = false;
    bool layoutActivated = false;
};

InputState &inputState()
{
    static InputState s;
    return s;
}

bool isEditBox(const QObject *o)
{
    return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QTextEdit *>(o) ||
           qobject_cast<const QPlainTextEdit *>(o);
}

// Applies the dead-key rules to key presses in edit boxes.
class DeadKeyFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Holds a dead key back until the next character decides. With a rule that joins ^ and a into
    // â, ^ is swallowed and a is replaced by â. If x follows and has no rule, ^ is sent first and
    // x then passes normally. Returning true swallows the press.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_sending || !isEditBox(watched))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Presses without one printable character leave m_pending untouched, so Shift can be
        // pressed between a dead key and a capital letter.
        if (text.size() != 1 || !text.at(0).isPrint()) {
            return false;
        }
        const char16_t c = text.at(0).unicode();
        const TDeadKeyList &list = GlobalDeadKeyList();
        // A key held for another edit box is not combined here; this press starts afresh.
        if (m_pending == 0 || m_target != watched) {
            if (list.IsDeadKey(c)) {
                m_pending = c;
                m_target = watched;
                return true;
            }
            m_pending = 0;
            return false;
        }
        const char16_t dead = m_pending;
        m_pending = 0;
        const char16_t combined = list.Combined(dead, c);
        if (combined != 0) {
            send(watched, QString(QChar(combined)));
            return true;
        }
        send(watched, QString(QChar(dead)));
        return false;
    }

private:
    void send(QObject *target, const QString &text)
    {
        // sendEvent runs at once and passes through this filter again. Without the flag, a dead
        // key sent as plain text would be held back a second time.
        m_sending = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        m_sending = false;
    }

    char16_t m_pending = 0;
    QPointer<QObject> m_target;
    bool m_sending = false;
};

void installDeadKeyFilter()
{
    // The application owns the filter. The QPointer prevents a second installation and turns null
    // when the application is destroyed, so a later one gets its own filter.
    static QPointer<DeadKeyFilter> filter;
    if (!filter && qApp) {
        filter = new DeadKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

// Linux desktops switch keyboard layouts per session: a program cannot activate one.
bool activateKeyboardLayout(std::int32_t choice)
{
    AddToLogFile(QStringLiteral("Keyboard layout %1 not activated: the desktop session chooses "
                                "the layout")
                     .arg(choice));
    // The flag in InputState therefore stays clear, and the log line is written again for each
    // form prepared while a layout is chosen.
    return false;
}

// Walks the widgets below w, not w itself, and goes deeper only into those that match no case.
void visit(QWidget *w, std::int32_t dialogOption)
{
    for (QObject *child : w->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setAutoFillBackground(false);
            label->setAttribute(Qt::WA_NoSystemBackground, true);
        } else if (qobject_cast<lx::TFileOrFolderEdit *>(widget)) {
            widget->setProperty(kOpenAndSaveDialogOptionProperty, dialogOption);
        } else if (isEditBox(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                   qobject_cast<QComboBox *>(widget)) {
            // These controls are left as they are, including the inner widgets that spin boxes and
            // combo boxes build for themselves.
            continue;
        } else {
            visit(widget, dialogOption);
        }
    }
}
} // namespace

bool TDeadKeyList::ReadFromFile(const QString &fileName)
{
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, 1 << 20))
        return false;
    // Reached only after a successful read, so a file that cannot be read leaves the earlier rules
    // in place.
    m_rules.clear();
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
        const QStringList parts = line.split(blanks, Qt::SkipEmptyParts);
        // A rule is three single characters: dead key, next key, result. Characters beyond 16 bits
        // take two QChars, so their lines are skipped.
        if (parts.size() != 3 || parts[0].size() != 1 || parts[1].size() != 1 ||
            parts[2].size() != 1)
            continue;
        // The dead key fills the upper 16 bits and the next key the lower: ^ (0x5E) and a (0x61)
        // give 0x005E0061.
        m_rules.insert(char32_t(parts[0].at(0).unicode()) << 16 | parts[1].at(0).unicode(),
                       parts[2].at(0).unicode());
    }
    return !m_rules.isEmpty();
}

bool TDeadKeyList::IsDeadKey(char16_t key) const
{
    for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it)
        if ((it.key() >> 16) == key)
            return true;
    return false;
}

char16_t TDeadKeyList::Combined(char16_t dead, char16_t next) const
{
    // 0 stands for no rule, which the event filter relies on.
    return m_rules.value(char32_t(dead) << 16 | next, 0);
}

TDeadKeyList &GlobalDeadKeyList()
{
    static TDeadKeyList list;
    return list;
}

QString CustomDeadKeyFileName()
{
    QString dir = GetUserReadWriteFolder();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("customised deadkeys.dat");
}

void ApplyUserInputSettingsToForm(QWidget *form)
{
    InputState &s = inputState();
    // A failed load leaves the flag clear, so the file is tried again with the next form.
    if (GetHasCustomDeadKeyList() && !s.deadKeysLoaded) {
        s.deadKeysLoaded = GlobalDeadKeyList().ReadFromFile(CustomDeadKeyFileName());
        if (s.deadKeysLoaded)
            installDeadKeyFilter();
    }
    const std::int32_t layout = GetKeyboardChoice();
    if (layout != 0 && !s.layoutActivated)
        s.layoutActivated = activateKeyboardLayout(layout);
    const std::int32_t dialogOption = GetOpenAndSaveDialogOption();
    // A null form still gets the dead keys and layout handled above.
    if (form)
        visit(form, dialogOption);
}

bool UserDeadKeysLoaded()
{
    return inputState().deadKeysLoaded;
}

bool UserKeyboardLayoutActivated()
{
    return inputState().layoutActivated;
}

void ResetUserInputSettingsForTests()
{
    inputState() = InputState{};
    GlobalDeadKeyList().Clear();
}
