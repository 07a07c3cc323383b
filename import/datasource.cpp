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

// A cell counts as missing as the table marks it. The mask and its patterns are made, and
// freed, on a worker; only the finished summary comes back.
std::shared_ptr<const MissingSummary> DataSource::summary(const QString& vCode) const
{
    const DataRows& rows = mImport.dataRows();
    const int columns = mImport.dataColumns();
    const CellRules rules = CellRules::current(vCode, cImport.decimalComma());
    // Copied on the worker: a mask of a million rows takes the window tens of milliseconds.
    const MissingMask* marked = markedMask(vCode);
    auto summary = std::make_shared<MissingSummary>();
    // The table is only read, and user input waits meanwhile, so a worker may read it.
    DataLoad counting;
    const DataLoad::Result result
        = counting.run(tr("Counting missing values"), [&](ReadProgress& vProgress) {
              const qint64 count = qMax(1, rows.count());
              // Marking the cells takes most of the time; the patterns the rest.
              const auto tell = [&](int vFrom, int vShare) {
                  return [&vProgress, &count, vFrom, vShare](int vRow) {
                      vProgress.report(vFrom + int(vRow * vShare / count));
                      return !vProgress.cancelled();
                  };
              };
              MissingMask mask = marked ? *marked : MissingMask();
              if (!marked && !MissingMask::fromRows(rows, columns, rules, mask, tell(0, 700)))
                  return false;
              return MissingSummary::count(std::move(mask), *summary, tell(700, 300));
          });
    if (result != DataLoad::Done)
        return nullptr;
    return summary;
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
