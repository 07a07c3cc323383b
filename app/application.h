#pragma once

#include <QApplication>

// The application object: turns the desktop's file-open events into do_open().
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool event(QEvent* e) override;

    // The command file named on a command line: the first argument after the program, or "".
    static QString fileArgument(const QStringList& vArguments);

signals:
    void do_open(QString fileName);
};
