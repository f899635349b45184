#include "platform/widgets/message_box_dialogs.h"

#include <QMessageBox>
#include <QWidget>

int QtUserDialogs::show(const lx::BoxRequest &request)
{
    QMessageBox box(qobject_cast<QWidget *>(request.owner));
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
    case lx::BoxIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case lx::BoxIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case lx::BoxIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case lx::BoxIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    struct Map
    {
        unsigned flag;
        QMessageBox::StandardButton button;
        int result;
    };
    static const Map map[] = {
        {lx::bbOk, QMessageBox::Ok, lx::mrOk},
        {lx::bbCancel, QMessageBox::Cancel, lx::mrCancel},
        {lx::bbYes, QMessageBox::Yes, lx::mrYes},
        {lx::bbNo, QMessageBox::No, lx::mrNo},
        {lx::bbYesToAll, QMessageBox::YesToAll, lx::mrYesToAll},
        {lx::bbNoToAll, QMessageBox::NoToAll, lx::mrNoToAll},
        {lx::bbIgnore, QMessageBox::Ignore, lx::mrIgnore},
        {lx::bbHelp, QMessageBox::Help, lx::mrNone},
    };
    QMessageBox::StandardButtons buttons;
    for (const auto &m : map)
        if (request.buttons & m.flag)
            buttons |= m.button;
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    for (const auto &m : map)
        if (m.result == request.defaultResult && (buttons & m.button))
            box.setDefaultButton(m.button);
    const int clicked = box.exec();
    for (const auto &m : map)
        if (m.button == clicked)
            return m.result;
    return lx::mrCancel;
}
