// Placeholder until the resource table and the full format routines land.
#include "platform/resources/resources.h"

namespace lx {

QString Res(QStringView id)
{
    return id.toString();
}

bool HasRes(QStringView)
{
    return false;
}

QString Format(const QString &pattern, std::initializer_list<FormatArg> args)
{
    QString out = pattern;
    for (const auto &a : args) {
        const int at = out.indexOf(QLatin1Char('%'));
        if (at < 0 || at + 1 >= out.size())
            break;
        QString v;
        if (const auto *i = std::get_if<std::int64_t>(&a.value()))
            v = QString::number(*i);
        else if (const auto *d = std::get_if<double>(&a.value()))
            v = QString::number(*d);
        else
            v = std::get<QString>(a.value());
        out.replace(at, 2, v);
    }
    return out;
}

QString FormatRes(QStringView id, std::initializer_list<FormatArg> args)
{
    return Format(Res(id), args);
}

QString FormatDateTime(const QString &, const QDateTime &when)
{
    return when.toString(Qt::ISODate);
}

} // namespace lx
