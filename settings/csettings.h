#pragma once

#include <QObject>

// The one object through which the program reads, applies and changes its settings.
class CSettings : public QObject
{
    Q_OBJECT

public:
    explicit CSettings(QObject* parent = nullptr);

signals:
    void do_apply();
    void did_apply();
    void do_checkCommandLineTool();
    void notifyQuarnCheckFailed();
};
