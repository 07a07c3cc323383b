#pragma once

#include "clusterjobrecord.h"

#include <QDialog>
#include <QTimer>

class ClusterRunner;

namespace Ui {
class DClusterJobs;
}

// Tools › Cluster Jobs: every job the program submitted or follows, from any session, and what
// can be done with one. Following, opening and resubmitting need a project window, which the
// main window provides.
class DClusterJobs : public QDialog
{
    Q_OBJECT

public:
    explicit DClusterJobs(QWidget* parent = nullptr);
    ~DClusterJobs() override;

    // The words the list shows for a stored state.
    static QString stateText(const ClusterJobRecord& vJob);
    static QString elapsedText(const ClusterJobRecord& vJob, const QDateTime& vNow);

signals:
    void do_follow(ClusterJobRecord vJob);
    void do_open(QString vCommandFile);
    void do_resubmit(QString vCommandFile);

private slots:
    void on_btnClusterJobFollow_clicked();
    void on_btnClusterJobCancel_clicked();
    void on_btnClusterJobFetch_clicked();
    void on_btnClusterJobOpen_clicked();
    void on_btnClusterJobResubmit_clicked();
    void on_btnClusterJobRemove_clicked();

private:
    void fill();
    void showElapsed();
    void updateButtons();
    // The job of the selected row; an empty id when none is selected.
    ClusterJobRecord selected() const;

    Ui::DClusterJobs* ui;
    QList<ClusterJobRecord> jobs; // in the table's order
    QTimer clock;
    ClusterRunner* fetcher = nullptr;
    ClusterJobRecord fetching;
};
