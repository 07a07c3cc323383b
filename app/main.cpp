#include "application.h"
#include "mainwindow.h"
#include "quitsignals.h"
#include "startup.h"

int main(int argc, char* argv[])
{
    // The resource bundle is registered by the process-wide objects, before main() runs.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    Application app(argc, argv);
    MainWindow window;
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::did_receive, &window,
        [&window] { QuitSignals::endSession(&window); });
    if (!startUp(window, QCoreApplication::arguments()))
        return 0;
    return app.exec();
}
