/*
 * Shows the jobs of ClusterJobList in a table and passes on what the user asks for one of them.
 * Each change of the list runs fill(), which copies the jobs and rebuilds the rows, while a timer
 * renews the elapsed times alone. Row numbers double as indexes into jobs, so the two must be kept
 * in the same order. Cancelling goes to JobCanceller and fetching to the dialog's own
 * ClusterRunner, whose job is remembered in fetching until did_fetch; following, opening and
 * resubmitting leave as signals.
 */
#include "dclusterjobs.h"
#include "ui_dclusterjobs.h"

#include "clusterjoblist.h"
#include "clusterrunner.h"
#include "jobcanceller.h"
#include "runcontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {
// Has to follow the order of the texts that fill() puts into a row.
enum Column { FileColumn, JobColumn, StateColumn, StartColumn, ElapsedColumn, WhereColumn };
}

DClusterJobs::DClusterJobs(QWidget* parent) : QDialog(parent), ui(new Ui::DClusterJobs)
{
    ui->setupUi(this);
    fetcher = new ClusterRunner(this);
    connect(&ClusterJobList::instance(), &ClusterJobList::did_change, this, &DClusterJobs::fill);
    connect(ui->tblClusterJobs, &QTableWidget::itemSelectionChanged, this,
        &DClusterJobs::updateButtons);
    // Takes the job from fetching and not from the selection, which may have moved during the
    // fetch. Clearing fetching afterwards lets updateButtons() offer Fetch again.
    connect(fetcher, &ClusterRunner::did_fetch, this, [this](const QStringList& vFiles) {
        ClusterJobList::instance().update(
            fetching, [](ClusterJobRecord& vRecord) { vRecord.fetched = true; });
        fetching = ClusterJobRecord();
        updateButtons();
        setWindowTitle(vFiles.size() == 1
                ? tr("Cluster Jobs: fetched 1 file")
                : tr("Cluster Jobs: fetched %1 files").arg(vFiles.size()));
    });
    // A Log pane is not at hand here; what fails on the way is said in the title.
    connect(fetcher, &Runner::did_sendErr, this, [this](const QString& vText) {
        setWindowTitle(tr("Cluster Jobs: %1").arg(vText.trimmed()));
    });
    connect(&clock, &QTimer::timeout, this, &DClusterJobs::showElapsed);
    clock.start(1000);
    fill();
}

DClusterJobs::~DClusterJobs()
{
    delete ui;
}

// Turns the states known here into translated words, and passes others through unchanged. The
// fetched mark is added to finished jobs alone, as in "Finished with exit code 0, fetched".
QString DClusterJobs::stateText(const ClusterJobRecord& vJob)
{
    const QString& state = vJob.state;
    if (state == QLatin1String(ClusterJobRecord::Queued))
        return tr("Queued");
    if (state == QLatin1String(ClusterJobRecord::Running))
        return tr("Running");
    if (state == QLatin1String(ClusterJobRecord::Finished)) {
        const QString finished = tr("Finished with exit code %1").arg(vJob.exitCode);
        return vJob.fetched ? tr("%1, fetched").arg(finished) : finished;
    }
    if (state == QLatin1String(ClusterJobRecord::Stopped))
        return tr("Stopped");
    if (state == QLatin1String(ClusterJobRecord::Cancelled))
        return tr("Cancelled");
    if (state == QLatin1String(ClusterJobRecord::CancelUnconfirmed))
        return tr("Cancel not confirmed");
    if (state == QLatin1String("TIMEOUT"))
        return tr("Time limit reached");
    if (state == QLatin1String("OUT_OF_MEMORY"))
        return tr("Out of memory");
    if (state == QLatin1String(ClusterJobRecord::Failed))
        return tr("Failed");
    return state; // the scheduler's own word
}

// Counts from submission, so time spent in the queue is included, and stops at the end time once
// the job has ended. Hours do not roll over into days: 93784 seconds give 93784 / 3600 = 26, then
// 1563 % 60 = 3 and 93784 % 60 = 4, shown as "26:03:04".
QString DClusterJobs::elapsedText(const ClusterJobRecord& vJob, const QDateTime& vNow)
{
    if (!vJob.submitted.isValid())
        return QString();
    const qint64 seconds = vJob.submitted.secsTo(vJob.hasEnded() ? vJob.ended : vNow);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void DClusterJobs::fill()
{
    // Must be read before jobs is replaced, because selected() looks up the table's row in the old
    // list.
    const ClusterJobRecord wasSelected = selected();
    jobs = ClusterJobList::instance().jobs();
    QTableWidget* table = ui->tblClusterJobs;
    table->setRowCount(jobs.size());
    // Newest first: the job just submitted is at the top.
    std::reverse(jobs.begin(), jobs.end());
    for (int row = 0; row < jobs.size(); ++row) {
        const ClusterJobRecord& job = jobs.at(row);
        const QString where = job.loginHost.isEmpty() ? tr("This computer") : job.loginHost;
        // In the order of Column. The elapsed time is left empty here and filled in by
        // showElapsed() below, which needs the item to exist.
        const QStringList texts {QFileInfo(job.commandFile).fileName(), job.id, stateText(job),
            job.submitted.toString(QStringLiteral("yyyy-MM-dd hh:mm")), QString(), where};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            table->setItem(row, column, item);
        }
        table->item(row, FileColumn)->setToolTip(QDir::toNativeSeparators(job.commandFile));
        table->item(row, WhereColumn)->setToolTip(job.folder);
        // Compares the job and not the row: a new job at the top moves the others down, and the
        // selection has to move along.
        if (job.sameJob(wasSelected))
            table->selectRow(row);
    }
    // Comes before the columns are sized, so that the elapsed times count towards the width.
    showElapsed();
    table->resizeColumnsToContents();
    updateButtons();
}

void DClusterJobs::showElapsed()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Changes just the text of existing items, so the selection stays as it is from one second to
    // the next.
    for (int row = 0; row < jobs.size(); ++row)
        if (QTableWidgetItem* item = ui->tblClusterJobs->item(row, ElapsedColumn))
            item->setText(elapsedText(jobs.at(row), now));
}

ClusterJobRecord DClusterJobs::selected() const
{
    const QList<QTableWidgetItem*> items = ui->tblClusterJobs->selectedItems();
    if (items.isEmpty())
        return ClusterJobRecord();
    // value() returns an empty record for a row outside the list, which callers treat like no
    // selection because its id is empty.
    return jobs.value(items.first()->row());
}

// Follow and Cancel are for jobs that have not ended, Fetch for those that have. Fetch also waits
// while fetching holds a job, since there is one fetcher and one place to remember its job.
void DClusterJobs::updateButtons()
{
    const ClusterJobRecord job = selected();
    const bool any = !job.id.isEmpty();
    ui->btnClusterJobFollow->setEnabled(any && !job.hasEnded());
    ui->btnClusterJobCancel->setEnabled(any && !job.hasEnded());
    ui->btnClusterJobFetch->setEnabled(any && job.hasEnded() && fetching.id.isEmpty());
    ui->btnClusterJobOpen->setEnabled(any);
    ui->btnClusterJobResubmit->setEnabled(any);
    ui->btnClusterJobRemove->setEnabled(any);
}

void DClusterJobs::on_btnClusterJobFollow_clicked()
{
    const ClusterJobRecord job = selected();
    if (!job.id.isEmpty())
        emit do_follow(job);
}

void DClusterJobs::on_btnClusterJobCancel_clicked()
{
    // A copy, because the list may be refilled while the question is open. The answer then still
    // applies to the job named in it.
    const ClusterJobRecord job = selected();
    if (job.id.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
        tr("Cancel job %1 of %2?").arg(job.id, QDir::toNativeSeparators(job.commandFile)),
        QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Cancel the job"));
    box.button(QMessageBox::No)->setText(tr("Keep it running"));
    // Pressing Enter without reading keeps the job.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        JobCanceller::instance().cancel(job);
}

void DClusterJobs::on_btnClusterJobFetch_clicked()
{
    const ClusterJobRecord job = selected();
    if (job.id.isEmpty())
        return;
    // Set before the fetch starts, so that did_fetch finds its job and the Fetch button is off
    // meanwhile.
    fetching = job;
    updateButtons();
    // Results go to the folder of the command file. The function passed along is asked about a
    // file that exists already; its default answer is No, which keeps the file.
    fetcher->fetchResults(RunController::runnerJob(job), QFileInfo(job.commandFile).absolutePath(),
        [this](const QString& vPath) {
            return QMessageBox::question(this, tr("Fetch results"),
                       tr("%1 exists already.\nReplace it?").arg(vPath),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes;
        });
}

void DClusterJobs::on_btnClusterJobOpen_clicked()
{
    const ClusterJobRecord job = selected();
    if (!job.id.isEmpty())
        emit do_open(job.commandFile);
}

void DClusterJobs::on_btnClusterJobResubmit_clicked()
{
    const ClusterJobRecord job = selected();
    if (!job.id.isEmpty())
        emit do_resubmit(job.commandFile);
}

// Takes the job off the list without asking first. Nothing here sends a cancel to the scheduler.
void DClusterJobs::on_btnClusterJobRemove_clicked()
{
    const ClusterJobRecord job = selected();
    if (!job.id.isEmpty())
        ClusterJobList::instance().remove(job);
}
