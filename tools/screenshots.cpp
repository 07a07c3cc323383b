// Takes the user manual's pictures of the real windows. Run it through tools/take-screenshots,
// which gives it a virtual display and a settings folder of its own.
// Usage: quarn-screenshots <output folder> <stand-in tool> <home folder>
// The example project goes into <home folder>/projects/school-survey (removed afterwards), so the
// pictures show a path like the user's own rather than a temporary or build folder.

#include "application.h"
#include "clusterjoblist.h"
#include "csettings.h"
#include "drestorebackups.h"
#include "mainwindow.h"
#include "mclusterstore.h"
#include "msettings.h"
#include "recentfiles.h"
#include "settingsobjects.h"
#include "vabout.h"
#include "variableroles.h"
#include "wmissingpicture.h"
#include "workspace.h"
#include "wvariablespane.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

#include <readstat.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

QString outputFolder;

void settle(int vMs = 300)
{
    QEventLoop loop;
    QTimer::singleShot(vMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget* vWidget, const QString& vName)
{
    settle();
    const QString path = outputFolder + "/" + vName;
    if (!vWidget->grab().save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The survey's command file as the pictures show it.
const char* const surveyCommands = "# imputation of the school survey, wave 1;\n"
                                   "DATA: \"school-survey.dat\";\n"
                                   "VARIABLES: id school math reading ses gender;\n"
                                   "ORDINAL: ses;\n"
                                   "NOMINAL: gender;\n"
                                   "MISSING: -99;\n"
                                   "CLUSTERID: school;\n"
                                   "/* two-level model with a random slope\n"
                                   "   for reading */\n"
                                   "MODEL: math ~ reading ses gender | reading;\n"
                                   "SEED: 90291;\n"
                                   "BURN: 1000;\n"
                                   "THIN: 100;\n"
                                   "NIMPS: 20;\n"
                                   "OPTIONS: ;\n"
                                   "SAVE: \"imputed-*.dat\";\n";

void writeFile(const QString& vPath, const QByteArray& vText)
{
    QFile file(vPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(vText) != vText.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(vPath));
}

QString writeCommandFile(const QDir& vDir)
{
    const QString path = vDir.filePath("school-survey.imp");
    writeFile(path, surveyCommands);
    return path;
}

// The survey's data for the Variables pane: school and gender are codes, ses has a few -99.
void writeSurveyData(const QDir& vDir)
{
    QFile file(vDir.filePath("school-survey.dat"));
    file.open(QIODevice::WriteOnly);
    QRandomGenerator random(7);
    QByteArray text = "id school math reading ses gender\n";
    for (int r = 0; r < 480; ++r) {
        const int draw = int(random.bounded(100));
        const QByteArray math
            = draw < 6 ? "-99" : QByteArray::number(40 + random.bounded(80) / 2.0);
        const QByteArray reading
            = draw >= 90 ? "-99" : QByteArray::number(35 + random.bounded(90) / 2.0);
        const QByteArray ses = draw % 25 == 0 ? "-99" : QByteArray::number(1 + random.bounded(4));
        text += QByteArray::number(r + 1) + ' ' + QByteArray::number(r / 24 + 1) + ' ' + math + ' '
            + reading + ' ' + ses + ' ' + QByteArray::number(1 + random.bounded(2)) + '\n';
    }
    file.write(text);
}

// A draft of the survey's command file with four mistakes, underlined and listed in the Problems
// pane.
void saveChecks(MainWindow* vWindow, QMdiArea* vArea, const QDir& vDir)
{
    const QString path = vDir.filePath("school-survey-draft.imp");
    QByteArray draft(surveyCommands);
    draft.replace("NOMINAL: gender;", "NOMINAL: sex;")
        .replace("BURN: 1000;", "BURN: 1000")
        .replace("NIMPS: 20;", "NIMPS: twenty;")
        .replace("SAVE:", "SAFE:");
    writeFile(path, draft);
    for (QMdiSubWindow* open : vArea->subWindowList())
        open->showMinimized();
    emit vWindow->do_open(path);
    QMdiSubWindow* sub = vArea->activeSubWindow();
    auto* workspace = qobject_cast<Workspace*>(sub ? sub->widget() : nullptr);
    if (!workspace) {
        std::fprintf(stderr, "the draft did not open\n");
        return;
    }
    sub->showMaximized();
    // The Output pane stays: its header counts the problems beside the run status.
    workspace->findChild<QAction*>("actionOutput")->setChecked(true);
    workspace->findChild<QAction*>("actionLog")->setChecked(false);
    auto* problems = workspace->findChild<QAction*>("actionProblems");
    if (!problems->isChecked())
        problems->trigger();
    workspace->resizeDocks({workspace->findChild<QDockWidget*>("dockOut"),
                               workspace->findChild<QDockWidget*>("dockProblems")},
        {340, 620}, Qt::Horizontal);
    settle(1500); // the check runs after a pause in typing
    save(vWindow, "checks.png");
    sub->close();
    for (QMdiSubWindow* open : vArea->subWindowList())
        open->showNormal();
}

// Chooses the path in the next file dialog; any other modal box is reported and closed, so a
// surprise can never leave the run waiting.
QString nextFile;

void answerModals()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        // selectFile() leaves the name field alone once it has the focus, which it gets as soon
        // as the dialog is active; the dialog would then take its folder for the answer and stay.
        // The full path typed in is read the same either way.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            std::fprintf(stderr, "the file dialog has no name field\n");
            dialog->reject();
            return;
        }
        name->setText(nextFile);
        static_cast<QDialog*>(dialog)->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::fprintf(stderr, "closing an unexpected box: %s\n", qPrintable(box->text()));
        box->reject();
    }
}

ssize_t writeBytes(const void* vData, size_t vLength, void* vFile)
{
    return ssize_t(
        static_cast<QFile*>(vFile)->write(static_cast<const char*>(vData), qint64(vLength)));
}

// A workbook as a spreadsheet program saves it: two sheets of pupils, with a text column, an
// empty cell and an NA cell.
QString writeWorkbook(const QDir& vDir)
{
    const QString path = vDir.filePath("school-survey.xlsx");
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    const auto add = [&zip](const char* vName, const QByteArray& vXml) {
        QuaZipFile part(&zip);
        part.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(vName)));
        part.write(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + vXml);
        part.close();
    };
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    add("[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/></Types>)");
    add("_rels/.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")"
            + rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    add("xl/workbook.xml",
        "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
            + "\"><sheets>"
              R"(<sheet name="pupils" sheetId="1" r:id="rId1"/><sheet name="schools" sheetId="2" r:id="rId2"/>)"
              "</sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")"
            + rel
            + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
              R"(<Relationship Id="rId2" Type=")"
            + rel
            + R"(/worksheet" Target="worksheets/sheet2.xml"/>)"
              "</Relationships>");
    const auto sheet = [&main](const QList<QStringList>& vRows) {
        QByteArray xml = "<worksheet xmlns=\"" + main + "\"><sheetData>";
        for (const QStringList& row : vRows) {
            xml += "<row>";
            for (const QString& cell : row) {
                bool number = false;
                cell.toDouble(&number);
                if (cell.isEmpty())
                    xml += "<c/>";
                else if (number)
                    xml += "<c><v>" + cell.toUtf8() + "</v></c>";
                else
                    xml += R"(<c t="inlineStr"><is><t>)" + cell.toUtf8() + "</t></is></c>";
            }
            xml += "</row>";
        }
        return xml + "</sheetData></worksheet>";
    };
    add("xl/worksheets/sheet1.xml",
        sheet({{"id", "school", "math", "reading", "gender"}, {"1", "1", "52.5", "48", "girl"},
            {"2", "1", "NA", "51.5", "boy"}, {"3", "1", "47", "44.5", "boy"},
            {"4", "2", "60.5", "", "girl"}, {"5", "2", "55", "57.5", ""},
            {"6", "2", "49.5", "50", "girl"}, {"7", "3", "58", "61", "boy"},
            {"8", "3", "43.5", "NA", "girl"}}));
    add("xl/worksheets/sheet2.xml",
        sheet({{"school", "pupils", "urban"}, {"1", "3", "1"}, {"2", "3", "0"}, {"3", "2", "1"}}));
    zip.close();
    return path;
}

// An SPSS file of a school survey whose values are missing in a few typical patterns.
QString writeSpssFile(const QDir& vDir)
{
    const QString path = vDir.filePath("school-survey.sav");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    readstat_writer_t* writer = readstat_writer_init();
    readstat_set_data_writer(writer, writeBytes);
    const char* names[] = {"id", "school", "math", "reading", "science", "ses", "gender"};
    const char* labels[] = {"Pupil", "School", "Mathematics score", "Reading score",
        "Science score", "Socio-economic status", "Gender"};
    QVector<readstat_variable_t*> variables;
    for (int i = 0; i < 7; ++i) {
        variables.append(readstat_add_variable(writer, names[i], READSTAT_TYPE_DOUBLE, 0));
        readstat_variable_set_label(variables.last(), labels[i]);
    }
    readstat_variable_add_missing_double_value(variables[5], 99);
    readstat_label_set_t* gender = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, "gender");
    readstat_label_double_value(gender, 1, "girl");
    readstat_label_double_value(gender, 2, "boy");
    readstat_variable_set_label_set(variables[6], gender);
    const int rows = 480;
    readstat_begin_writing_sav(writer, &file, rows);
    QRandomGenerator random(2024);
    for (int r = 0; r < rows; ++r) {
        readstat_begin_row(writer);
        const int draw = int(random.bounded(100));
        const double values[] = {double(r + 1), double(r / 24 + 1), 40 + random.bounded(40.0),
            35 + random.bounded(45.0), 38 + random.bounded(42.0), double(1 + random.bounded(4)),
            double(1 + random.bounded(2))};
        for (int c = 0; c < 7; ++c) {
            const bool missing = (c == 4 && draw < 18) || (c == 3 && draw >= 12 && draw < 20)
                || (c == 5 && draw >= 90) || (c == 2 && draw == 50);
            if (c == 5 && missing && draw >= 96)
                readstat_insert_double_value(writer, variables[c], 99); // user-missing
            else if (missing)
                readstat_insert_missing_value(writer, variables[c]);
            else
                readstat_insert_double_value(writer, variables[c],
                    c >= 2 && c <= 4 ? qRound(values[c] * 2) / 2.0 : values[c]);
        }
        readstat_end_row(writer);
    }
    readstat_end_writing(writer);
    readstat_writer_free(writer);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Application app(argc, argv);
    QApplication::setStyle("Fusion");
    QTimer modals;
    QObject::connect(&modals, &QTimer::timeout, &app, &answerModals);
    modals.start(50);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(
            stderr, "usage: quarn-screenshots <output folder> <stand-in tool> <home folder>\n");
        return 2;
    }
    outputFolder = args.at(1);
    QDir().mkpath(outputFolder);
    MSettings().setCommandLineToolParams({"--quiet", "--out",
        "Quarn stand-in: reading the command file\n"
        "  20 imputations of 6 variables in 2 levels\n"
        "  burn-in 1000 iterations, thinning 100\n"
        "Imputed data sets written to imputed-1.dat ... imputed-20.dat",
        "--err", "note: ses has 4 categories with fewer than 5 cases", "$COMMANDS"});
    emit cSettings.do_apply();

    // A plausible path, since the project window shows it in its title.
    QDir dir(args.at(3) + "/projects/school-survey");
    if (dir.exists()) {
        std::fprintf(stderr, "%s exists already; it is left alone\n", qPrintable(dir.path()));
        return 1;
    }
    dir.mkpath(".");
    struct Removal
    {
        QDir& dir;
        ~Removal() { dir.removeRecursively(); }
    } removal {dir};
    const QString commandFile = writeCommandFile(dir);
    // There before the run, so the run starts without a question about a missing data file.
    writeSurveyData(dir);
    // The tool's path shows in the Output pane and on the Settings screen.
    const QString tool = dir.filePath("tools/quarn");
    dir.mkpath("tools");
    if (!QFile::copy(args.at(2), tool)) {
        std::fprintf(stderr, "cannot copy the stand-in to %s\n", qPrintable(tool));
        return 1;
    }
    MSettings().setCommandLineToolName(tool);
    emit cSettings.do_apply();

    MainWindow window;
    window.resize(1000, 720);
    emit window.do_open(commandFile);
    window.show();
    auto* area = window.findChild<QMdiArea*>("centralWidget");
    QMdiSubWindow* sub = area->subWindowList().value(0);
    auto* workspace = qobject_cast<Workspace*>(sub ? sub->widget() : nullptr);
    if (!workspace) {
        std::fprintf(stderr, "the command file did not open\n");
        return 1;
    }
    sub->showMaximized();
    workspace->findChild<QAction*>("actionRun")->trigger();
    settle(1500);
    save(&window, "workspace.png");

    // The Variables pane of the same project, with its data file read.
    auto* variables = workspace->findChild<QAction*>("actionVariables");
    for (const char* pane : {"actionOutput", "actionLog"})
        workspace->findChild<QAction*>(pane)->setChecked(false);
    variables->trigger();
    auto* pane = workspace->findChild<WVariablesPane*>("dockVariables");
    workspace->resizeDocks({pane}, {700}, Qt::Horizontal);
    // gender as continuous, so the picture shows the hint; undone after.
    pane->setRole("gender", VariableRoles::Continuous);
    settle(1500);
    save(&window, "variables.png");
    workspace->on_undo();
    variables->trigger();
    saveChecks(&window, area, dir);

    sub->showNormal();
    emit window.do_new();
    QMetaObject::invokeMethod(&window, "on_actionTileAll_triggered");
    save(&window, "mainwindow.png");

    // The Import Data screen with a small survey file and its missing-value code.
    const QString data = dir.filePath("pupils.dat");
    QFile dataFile(data);
    dataFile.open(QIODevice::WriteOnly);
    dataFile.write("id school math reading ses\n"
                   "1 1 52.5 48.0 2\n2 1 -99 51.5 3\n3 1 47.0 44.5 1\n4 2 60.5 2\n"
                   "5 2 55.0 57.5 -99\n6 2 49.5 50.0 3\n7 3 58.0 61.0 2\n8 3 43.5 -99 1\n");
    dataFile.close();
    for (QMdiSubWindow* open : area->subWindowList())
        open->showMinimized();
    QMetaObject::invokeMethod(&window, "on_import");
    QWidget* import = area->activeSubWindow()->widget();
    nextFile = data;
    import->findChild<QLineEdit*>("leImportMissingValue")->setText("-99");
    import->findChild<QToolButton*>("tb_Open")->click();
    area->activeSubWindow()->setGeometry(0, 0, 900, 640);
    save(&window, "import.png");

    // The same survey as R's write.csv2 exports it: quotes, NA, decimal commas and a column of
    // words; then as a workbook with two sheets.
    const QString export2 = dir.filePath("school-survey.csv");
    QFile exportFile(export2);
    exportFile.open(QIODevice::WriteOnly);
    exportFile.write("\"id\";\"school\";\"math\";\"reading\";\"gender\"\n"
                     "1;1;52,5;48;\"girl\"\n2;1;NA;51,5;\"boy\"\n3;1;47;44,5;\"boy\"\n"
                     "4;2;60,5;NA;\"girl\"\n5;2;55;57,5;NA\n6;2;49,5;50;\"girl\"\n"
                     "7;3;58;61;\"boy\"\n8;3;43,5;NA;\"girl\"\n");
    exportFile.close();
    import->findChild<QLineEdit*>("leImportMissingValue")->clear();
    nextFile = export2;
    import->findChild<QToolButton*>("tb_Open")->click();
    area->activeSubWindow()->setGeometry(0, 0, 900, 690);
    if (auto* splitter = import->findChild<QSplitter*>("splitter"))
        splitter->setSizes({150, 250, 290});
    save(&window, "import-r.png");
    nextFile = writeWorkbook(dir);
    import->findChild<QToolButton*>("tb_Open")->click();
    save(&window, "import-spreadsheet.png");

    // The same screen with an SPSS file, its missing-data view and the picture on its own.
    nextFile = writeSpssFile(dir);
    import->findChild<QToolButton*>("tb_Open")->click();
    area->activeSubWindow()->setGeometry(0, 0, 980, 690);
    if (auto* splitter = import->findChild<QSplitter*>("splitter"))
        splitter->setSizes({110, 170, 420});
    save(&window, "import-statistics.png");
    if (auto* picture = import->findChild<WMissingPicture*>("wMissingPicture"))
        picture->exportPng(outputFolder + "/missing-data.png", nullptr);
    area->activeSubWindow()->close();

    MSettings().setCommandLineToolParams({"--threads", "2", "$COMMANDS"});
    QMetaObject::invokeMethod(&window, "on_settings");
    save(&window, "settings.png");
    area->activeSubWindow()->close();

    // The Cluster page, and a project window following a job on a local Slurm when one is up.
    ClusterSettings cluster;
    cluster.loginHost = "me@login.cluster.example";
    cluster.workFolder = "quarn-jobs";
    cluster.partition = "short";
    cluster.timeLimit = "4:00:00";
    cluster.cpusPerTask = 4;
    cluster.memory = "8G";
    MClusterStore().setCluster(cluster);
    settle(); // the closed Settings screen is gone only after this
    QMetaObject::invokeMethod(&window, "on_settings");
    auto* tree = window.findChild<QTreeWidget*>("tw_Category");
    tree->setCurrentItem(tree->findItems("Cluster", Qt::MatchExactly).value(0));
    for (QMdiSubWindow* open : area->subWindowList())
        if (open->widget()->inherits("VSettings"))
            open->resize(900, 520);
    save(&window, "cluster-settings.png");
    for (QMdiSubWindow* open : area->subWindowList())
        if (open->widget()->inherits("VSettings"))
            open->close();
    if (!qEnvironmentVariableIsEmpty("SLURM_CONF")) {
        cluster.loginHost.clear();
        cluster.partition.clear();
        cluster.memory.clear();
        cluster.workFolder = dir.filePath("jobs");
        MClusterStore().setCluster(cluster);
        MSettings().setCommandLineToolParams({"--quiet", "--out",
            "Quarn stand-in: reading the command file\n  20 imputations of 6 variables in 2 "
            "levels\n  iteration 100 of 3000",
            "--sleep", "30000", "$COMMANDS"});
        for (QMdiSubWindow* open : area->subWindowList())
            open->showMinimized();
        sub->showMaximized();
        workspace->findChild<QAction*>("actionTargetCluster")->trigger();
        workspace->findChild<QAction*>("actionRun")->trigger();
        auto* status = workspace->findChild<QLabel*>("lblRunStatus");
        for (int i = 0; i < 300 && !status->text().startsWith("Running on"); ++i)
            settle(200);
        settle(2500);
        save(&window, "cluster.png");
        workspace->findChild<QAction*>("actionStop")->trigger();
        for (int i = 0; i < 300 && workspace->findChild<QAction*>("actionStop")->isEnabled(); ++i)
            settle(200);

        // The command file's own resources: twenty runs with their set-up line.
        ClusterResources own;
        own.partition = "debug";
        own.timeLimit = "2:00:00";
        own.memory = "4G";
        own.cpusPerTask = 4;
        own.runs = 20;
        own.setupLines = "module load quarn/2.1\nexport OMP_NUM_THREADS=4";
        MClusterStore().setResources(workspace->fileName(), own);
        workspace->findChild<QAction*>("actionClusterResources")->trigger();
        if (auto* form = workspace->findChild<QDialog*>()) {
            settle(1500); // the partitions the scheduler offers
            save(form, "cluster-resources.png");
            form->close();
        }
        // Beside the job just stopped, an earlier wave fetched and one still running on a login
        // host, as a list looks after some weeks of use.
        const QDateTime now = QDateTime::currentDateTime();
        ClusterJobRecord earlier;
        earlier.commandFile = dir.filePath("school-survey-wave1.imp");
        earlier.id = "48213";
        earlier.folder = "/home/me/quarn-jobs/school-survey-wave1";
        earlier.loginHost = "me@login.cluster.example";
        earlier.submitted = now.addSecs(-26 * 3600);
        earlier.ended = earlier.submitted.addSecs(2 * 3600 + 17 * 60);
        earlier.state = ClusterJobRecord::Finished;
        earlier.fetched = true;
        ClusterJobList::instance().put(earlier);
        ClusterJobRecord running = earlier;
        running.commandFile = dir.filePath("school-survey-wave2.imp");
        running.id = "48377";
        running.folder = "/home/me/quarn-jobs/school-survey-wave2";
        running.submitted = now.addSecs(-42 * 60);
        running.ended = QDateTime();
        running.state = ClusterJobRecord::Running;
        running.fetched = false;
        ClusterJobList::instance().put(running);
        window.findChild<QAction*>("actionClusterJobs")->trigger();
        for (QMdiSubWindow* open : area->subWindowList())
            if (open->widget()->inherits("DClusterJobs")) {
                open->resize(860, 260);
                auto* jobs = open->widget()->findChild<QTableWidget*>("tblClusterJobs");
                jobs->selectRow(0);
                save(open->widget(), "cluster-jobs.png");
            }
    }

    VAbout about;
    about.show();
    save(&about, "about.png");
    about.close();

    // The Open Recent menu, with the files this session opened and saved.
    window.recent()->add(dir.filePath("school-survey-wave2.imp"));
    window.recent()->add(commandFile);
    auto* recent = window.findChild<QMenu*>("menuRecentFiles");
    recent->popup(window.mapToGlobal(QPoint(40, 40)));
    save(recent, "recent.png");
    recent->close();

    // What the next start offers after a crash.
    const QDateTime now = QDateTime::currentDateTime();
    DRestoreBackups restore({{QString(), commandFile, now.addSecs(-95), QString()},
        {QString(), QString(), now.addSecs(-40), QString()}});
    restore.show();
    save(&restore, "restore.png");
    restore.close();
    return 0;
}
