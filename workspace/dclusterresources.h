#pragma once

#include "clusterresources.h"
#include "remoteshell.h"

#include <QDialog>

namespace Ui {
class DClusterResources;
}

// A command file's own batch resources over the Cluster settings: the partitions the cluster
// offers, and the scheduler's answer to a trial submission with them.
class DClusterResources : public QDialog
{
    Q_OBJECT

public:
    explicit DClusterResources(const QString& vCommandFile, QWidget* parent = nullptr);
    ~DClusterResources() override;

    ClusterResources resources() const;
    // More ssh options (e.g. "-F" and a config file), for the partitions and the check.
    void setSshOptions(const QStringList& vOptions);

public slots:
    void accept() override;

signals:
    void did_listPartitions();
    void did_check(QString vAnswer);

private slots:
    void on_btnClusterCheckResources_clicked();

private:
    void showResources(const ClusterResources& vResources);
    void showDefaults();
    void listPartitions();
    void showCheck(const RemoteShell::Result& vResult);

    Ui::DClusterResources* ui;
    QString commandFile;
    ClusterSettings defaults;
    RemoteShell shell;
};
