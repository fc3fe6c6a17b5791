#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace hs::test {

// A window's control found as its tests find it: by its object name, which is
// the name the window gives it. A missing control ends the test run with its
// name rather than a null pointer somewhere later.
template <class T>
T *Part(const QObject &owner, const char *name)
{
    T *found = owner.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s of type %s in %s", name, T::staticMetaObject.className(),
               qPrintable(owner.objectName()));
    return found;
}

} // namespace hs::test
