// What a second start sends over the socket, received by a running main window.
// Target: app/singleinstance.cpp app/mainwindow.cpp
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>

#include <cstdlib>

static SingleInstance* running = nullptr;
static int handled = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    // The first start's own server, as main() sets it up.
    auto* window = new MainWindow;
    if (window->isAnotherInstanceRunning())
        abort();
    running = window->findChild<SingleInstance*>();
    if (!running || !running->isListening())
        abort();
    QObject::connect(running, &SingleInstance::newConnection, window, [] { ++handled; });
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, [](const QByteArray& vMessage) {
        const int before = handled;
        LLVMFuzzerTestOneInput(
            reinterpret_cast<const uint8_t*>(vMessage.constData()), size_t(vMessage.size()));
        return handled > before ? QString() : QStringLiteral("the running window never got it");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int before = handled;
    {
        QLocalSocket socket;
        socket.connectToServer(
            SingleInstance::serverPath(QStringLiteral("quarn-gui-application-server")));
        if (!socket.waitForConnected(5000))
            abort();
        socket.write(fuzzBytes(data, size));
        socket.waitForBytesWritten(5000);
    }
    QElapsedTimer timer;
    timer.start();
    while ((handled == before || running->waitingConnections() > 0) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (handled == before || running->waitingConnections() > 0)
        abort(); // the server stopped answering
    // Windows of paths that could not be opened are gone only once deferred deletes have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
