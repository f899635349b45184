/*
 * Drives the life cycle of a form: a one-time create step that restores its settings, show and
 * activate steps triggered by Qt events, and a modal run on a nested event loop. ShowModal and
 * hideEvent work together through m_modalLoop: hiding the form, by closing it or by a nonzero
 * modal result, ends the loop and lets ShowModal return the result. The settings are read and
 * written under the same objectName group, so that name must be set before create().
 */
#include "platform/styled_forms/styleable_form.h"

#include "platform/styles/styles.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>

TTMSStyleableRepositoryForm::TTMSStyleableRepositoryForm(QWidget *parent) : QMainWindow(parent) {}

TTMSStyleableRepositoryForm::~TTMSStyleableRepositoryForm()
{
    // During the base destructors this class's hideEvent is no longer dispatched, so a waiting
    // ShowModal must be released here.
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TTMSStyleableRepositoryForm::create()
{
    if (m_created)
        return;
    // Set before the step runs, so a nested create() from within it does nothing.
    m_created = true;
    DoCreateStuff();
}

QString TTMSStyleableRepositoryForm::TheIniName() const
{
    return {};
}

void TTMSStyleableRepositoryForm::DoCreateStuff()
{
    // An override has to call this base step, or the saved settings are not read.
    const QString ini = TheIniName();
    if (!ini.isEmpty()) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.beginGroup(objectName());
        readFormSettings(settings);
        settings.endGroup();
    }
}

void TTMSStyleableRepositoryForm::saveFormSettings()
{
    const QString ini = TheIniName();
    if (ini.isEmpty())
        return;
    QSettings settings(ini, QSettings::IniFormat);
    settings.beginGroup(objectName());
    writeFormSettings(settings);
    settings.endGroup();
    settings.sync();
}

void TTMSStyleableRepositoryForm::readFormSettings(QSettings &ini)
{
    const QByteArray geometry = ini.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void TTMSStyleableRepositoryForm::writeFormSettings(QSettings &ini)
{
    ini.setValue(QStringLiteral("geometry"), saveGeometry());
}

void TTMSStyleableRepositoryForm::DoShowStuff() {}

void TTMSStyleableRepositoryForm::DoActivateStuff() {}

void TTMSStyleableRepositoryForm::MudancaDeEstilo() {}

void TTMSStyleableRepositoryForm::CorrigeFormScreenRes() {}

QWidget *TTMSStyleableRepositoryForm::GetChildForm()
{
    return this;
}

void TTMSStyleableRepositoryForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and do not repeat the show step.
    if (!event->spontaneous())
        DoShowStuff();
}

void TTMSStyleableRepositoryForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange arrives on losing activation too, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        DoActivateStuff();
}

void ApplySuiteStyle(int style)
{
    if (qApp)
        qApp->setPalette(lx::StylePalette(style));
}

int TTMSStyleableRepositoryForm::ShowModal()
{
    // A second call while the form is already running modally gives 0 and leaves the first run
    // alone.
    if (m_modalLoop)
        return 0;
    m_modalResult = 0;
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_modalLoop = &loop;
    QPointer<TTMSStyleableRepositoryForm> self(this);
    // The show step may already have hidden the form, for instance by setting a result; quitting a
    // loop that has not started has no effect, so exec would then wait on.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The form can be deleted while the loop runs; no member may be touched after that.
    if (!self)
        return 0;
    // The loop is a local object, so the pointer is cleared before it goes out of scope.
    m_modalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TTMSStyleableRepositoryForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != 0)
        hide();
}

void TTMSStyleableRepositoryForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A minimised window hides spontaneously; only a real close ends the modal loop.
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

int TTMSStyleableRepositoryForm::HelpContext() const
{
    return property("helpContext").toInt();
}

void TTMSStyleableRepositoryForm::SetHelpContext(int context)
{
    setProperty("helpContext", context);
}
