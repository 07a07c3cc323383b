#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop, so that the program ends
// its tools and quits the ordinary way instead of dying where it stands.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    bool isListening() const { return notifier != nullptr; }

    // Closes every project window without a question (unsaved work stays as a crash backup
    // that the next start offers), then the main window, and leaves the event loop.
    static void endSession(QWidget* vMainWindow);

signals:
    void did_receive(int vSignal);

private:
    void readSignal();

    QSocketNotifier* notifier = nullptr;
};
