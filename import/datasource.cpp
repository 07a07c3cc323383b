#include "datasource.h"

#include "cellrules.h"
#include "cimport.h"
#include "cstatsimport.h"
#include "datafilekinds.h"
#include "dataload.h"
#include "documentfill.h"
#include "importobjects.h"
#include "mimport.h"
#include "missingsummary.h"
#include "textsource.h"

std::unique_ptr<DataSource> DataSource::forFile(const QString& vPath)
{
    switch (DataFileKinds::kindOf(vPath)) {
    case DataFileKinds::Statistics:
    case DataFileKinds::Spreadsheet:
        return std::make_unique<CStatsImport>(vPath);
    case DataFileKinds::Text:
        break;
    }
    return std::make_unique<TextSource>();
}

std::shared_ptr<DocumentFill> DataSource::takeDocument()
{
    return nullptr;
}

// A cell counts as missing as the table marks it.
bool DataSource::summary(const QString& vCode, MissingSummary* vSummary) const
{
    const DataRows& rows = mImport.dataRows();
    const int columns = mImport.dataColumns();
    MissingMask mask;
    const CellRules rules = CellRules::current(vCode, cImport.decimalComma());
    // The table is only read, and user input waits meanwhile, so a worker may read it.
    DataLoad counting;
    const DataLoad::Result result
        = counting.run(tr("Counting missing values"), [&](ReadProgress& vProgress) {
              return MissingMask::fromRows(rows, columns, rules, mask, [&](int vRow) {
                  vProgress.report(int(qint64(vRow) * 1000 / qMax(1, rows.count())));
                  return !vProgress.cancelled();
              });
          });
    if (result != DataLoad::Done)
        return false;
    *vSummary = MissingSummary(mask);
    return true;
}

QStringList DataSource::valueCounts(const QVector<qint64>& vCounts)
{
    QStringList found;
    for (int c = 0; c < vCounts.size(); ++c) {
        const qint64 count = vCounts.at(c);
        if (count > 0)
            found.append(count == 1 ? tr("%1: 1 value").arg(mImport.header(c))
                                    : tr("%1: %2 values").arg(mImport.header(c)).arg(count));
    }
    return found;
}
