#include "startup.h"

#include "application.h"
#include "clusterjoblist.h"
#include "csettings.h"
#include "mainwindow.h"
#include "settingsobjects.h"

bool startUp(MainWindow& vWindow, const QStringList& vArguments)
{
    if (vWindow.isAnotherInstanceRunning())
        return false;
    // Settings first, so a project window opened from the command line gets the user's fonts.
    emit cSettings.do_apply();
    emit cSettings.do_checkCommandLineTool();
    // Old jobs with nothing left to fetch would only make the job list long.
    ClusterJobList::instance().prune(QDateTime::currentDateTime());
    emit vWindow.do_open(Application::fileArgument(vArguments));
    vWindow.show();
    vWindow.restoreBackups();
    return true;
}
