/*
 * Runs pending deferred deletes, then lists the surviving top-level widgets and turns a non-empty
 * list into a test failure.
 */
#include "toplevels.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

QString leftTopLevels()
{
    // Without this, widgets already passed to deleteLater() would still be listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (QWidget* widget : QApplication::topLevelWidgets())
        left << QString("%1 \"%2\"%3")
                    .arg(widget->metaObject()->className(), widget->objectName(),
                        widget->isVisible() ? "" : " (hidden)");
    return left.join(", ");
}

void verifyNoTopLevels()
{
    const QString left = leftTopLevels();
    QVERIFY2(left.isEmpty(), qPrintable("Top-level widgets left: " + left));
}
