/*
 * Edits the batch resources kept for one command file and can try them on the scheduler before
 * they are saved. The constructor shows the defaults from the settings as placeholders and the
 * file's own values as contents, then queues the request for the partitions. The check merges the
 * fields as they stand now with the defaults, and accept() is what stores them. Both requests go
 * through the same shell and answer later, through callbacks that end in did_listPartitions and
 * did_check.
 */
#include "dclusterresources.h"
#include "ui_dclusterresources.h"

#include "clusterjob.h"
#include "mclusterstore.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

// The defaults are read once here, so the placeholders and the check use the same values for as
// long as the dialog is open.
DClusterResources::DClusterResources(const QString& vCommandFile, QWidget* parent)
    : QDialog(parent), ui(new Ui::DClusterResources), commandFile(vCommandFile),
      defaults(MClusterStore().cluster())
{
    ui->setupUi(this);
    ui->lblClusterResourcesNote->setText(
        tr("Batch resources for %1. An empty field takes its value from Settings › Cluster.")
            .arg(QFileInfo(vCommandFile).fileName()));
    showDefaults();
    showResources(MClusterStore().resources(vCommandFile));
    // After the ssh options a test or caller may still set.
    QMetaObject::invokeMethod(
        this, [this] { listPartitions(); }, Qt::QueuedConnection);
}

DClusterResources::~DClusterResources()
{
    delete ui;
}

void DClusterResources::setSshOptions(const QStringList& vOptions)
{
    shell.setSshOptions(vOptions);
}

void DClusterResources::showDefaults()
{
    // An empty setting is shown in words, since nothing would then be asked of the scheduler and
    // its own default applies.
    const auto orDefault = [](const QString& vValue) {
        return vValue.trimmed().isEmpty() ? tr("the cluster's default") : vValue.trimmed();
    };
    ui->cmbClusterPartition->lineEdit()->setPlaceholderText(orDefault(defaults.partition));
    ui->edtClusterAccount->setPlaceholderText(orDefault(defaults.account));
    ui->edtClusterTime->setPlaceholderText(orDefault(defaults.timeLimit));
    ui->edtClusterMemory->setPlaceholderText(orDefault(defaults.memory));
    // Qt shows this text in place of the number when the spin box is at its minimum, which here
    // stands for taking the value from the settings.
    ui->spbClusterCpus->setSpecialValueText(tr("Default (%1)").arg(defaults.cpusPerTask));
}

void DClusterResources::showResources(const ClusterResources& vResources)
{
    ui->cmbClusterPartition->setEditText(vResources.partition);
    ui->edtClusterAccount->setText(vResources.account);
    ui->edtClusterTime->setText(vResources.timeLimit);
    ui->edtClusterMemory->setText(vResources.memory);
    ui->spbClusterCpus->setValue(vResources.cpusPerTask);
    ui->txtClusterSetupLines->setPlainText(vResources.setupLines);
    ui->spbClusterRuns->setValue(vResources.runs);
}

// Reads the fields as they are, saved or not. Blanks around the single-line values are dropped, so
// a field holding just spaces counts as empty; the setup lines are kept exactly as typed.
ClusterResources DClusterResources::resources() const
{
    ClusterResources resources;
    resources.partition = ui->cmbClusterPartition->currentText().trimmed();
    resources.account = ui->edtClusterAccount->text().trimmed();
    resources.timeLimit = ui->edtClusterTime->text().trimmed();
    resources.memory = ui->edtClusterMemory->text().trimmed();
    resources.cpusPerTask = ui->spbClusterCpus->value();
    resources.setupLines = ui->txtClusterSetupLines->toPlainText();
    resources.runs = ui->spbClusterRuns->value();
    return resources;
}

// The one place where the fields are stored. Closing the dialog in another way leaves the stored
// resources as they were.
void DClusterResources::accept()
{
    MClusterStore().setResources(commandFile, resources());
    QDialog::accept();
}

void DClusterResources::listPartitions()
{
    // "-h" leaves out the heading and "%P" limits the output to the partition names, one to a
    // line.
    shell.exec(defaults.loginHost.trimmed(),
        {QStringLiteral("sinfo"), QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%P")},
        {}, [this](const RemoteShell::Result& vResult) {
            if (vResult.error.isEmpty()) {
                // Filling the list must not replace what the user typed meanwhile.
                const QString typed = ui->cmbClusterPartition->currentText();
                ui->cmbClusterPartition->addItems(
                    ClusterJob::partitions(QString::fromUtf8(vResult.out)));
                // Adding items to an empty combo box makes the first one current and would put its
                // name in the field, so the text from before is set again.
                ui->cmbClusterPartition->setEditText(typed);
            } else {
                ui->lblClusterCheckResult->setText(
                    tr("The partitions could not be listed: %1").arg(vResult.error));
            }
            // Sent after a failure too, so whoever waits for the listing is not left waiting.
            emit did_listPartitions();
        });
}

void DClusterResources::on_btnClusterCheckResources_clicked()
{
    // An empty field falls back to the defaults here, so the trial uses the same values that the
    // placeholders promise.
    const ClusterSettings settings = resources().over(defaults);
    QString folder = settings.workFolder.trimmed();
    // Without a login host the job runs on this computer, and a relative folder is taken from the
    // home folder: "jobs" becomes /home/u/jobs, while an absolute path stays. For a remote host
    // the folder goes on as written.
    if (settings.loginHost.trimmed().isEmpty())
        folder = QDir::home().absoluteFilePath(folder);
    QStringList sbatch;
    QString error;
    // A script of one harmless line: only the resources are in question.
    if (!ClusterJob::sbatchArguments(
            settings, folder, QStringLiteral("--wrap=true"), &sbatch, &error)) {
        // The values are refused before anything is sent. did_check still goes out, with the
        // reason as its answer.
        ui->lblClusterCheckResult->setText(error);
        emit did_check(error);
        return;
    }
    // Stays off until showCheck(), so a second trial cannot overlap the first.
    ui->btnClusterCheckResources->setEnabled(false);
    ui->lblClusterCheckResult->setText(tr("Asking the scheduler ..."));
    shell.exec(settings.loginHost.trimmed(), ClusterJob::testOnly(sbatch), {},
        [this](const RemoteShell::Result& vResult) { showCheck(vResult); });
}

void DClusterResources::showCheck(const RemoteShell::Result& vResult)
{
    // Comes first, whatever the outcome, so that the user can correct the fields and try again
    // after a failure.
    ui->btnClusterCheckResources->setEnabled(true);
    // The scheduler answers a trial on its error stream, whether it would take the job or not.
    const QString answer = vResult.error.isEmpty()
        ? QString::fromUtf8(vResult.err + vResult.out).trimmed()
        : vResult.error;
    ui->lblClusterCheckResult->setText(answer);
    emit did_check(answer);
}
