#pragma once

// Makes a form's component with its design name as objectName and its caption, so that forms
// built in code read like their component tables and tests find every component by name.

#include <QObject>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace lx {

// A new T owned by parent, named name, with caption as its text (buttons, labels, check boxes,
// edits) or title (group boxes) when T has one.
template <class T> T *named(QObject *parent, const QString &name, const QString &caption = {})
{
    T *w;
    if constexpr (std::is_base_of_v<QWidget, T>)
        w = new T(qobject_cast<QWidget *>(parent));
    else
        w = new T(parent);
    w->setObjectName(name);
    if (!caption.isEmpty()) {
        if constexpr (requires { w->setText(caption); })
            w->setText(caption);
        else if constexpr (requires { w->setTitle(caption); })
            w->setTitle(caption);
    }
    return w;
}

} // namespace lx
