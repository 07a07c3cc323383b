#include "cstatsimport.h"

#include <QDir>
#include <QFileInfo>

#include "importobjects.h"
#include "mimport.h"
#include "namefixer.h"
#include "statsprocess.h"
#include "tooldata.h"

DataLoad::Result CStatsImport::load(const QString& vPath, Qt::CaseSensitivity vNameCase)
{
    auto table = std::make_shared<StatsTable>();
    MissingSummary summary;
    QString reason;
    DataLoad reading;
    const DataLoad::Result result = reading.run(
        tr("Reading %1").arg(QFileInfo(vPath).fileName()), [&](ReadProgress& vProgress) {
            // Reading is most of the work; the missing-data counts take the rest.
            const StatsReader::Result read
                = StatsProcess::read(vPath, *table, &reason, [&vProgress](int vPercent) {
                      vProgress.report(vPercent * 9);
                      return !vProgress.cancelled();
                  });
            if (read != StatsReader::Ok)
                return false;
            summary = MissingSummary(MissingMask::fromTable(*table));
            vProgress.report(1000);
            return !vProgress.cancelled();
        });
    if (result != DataLoad::Done) {
        lastFailure = reason;
        return result;
    }
    const NameFixer::Result fixed = NameFixer::fix(table->names, vNameCase);
    data = std::move(table);
    path = vPath;
    fixedNames = fixed.names;
    changes = fixed.changes;
    missing = std::move(summary);
    lastFailure.clear();
    return result;
}

void CStatsImport::clear()
{
    data.reset();
    path.clear();
    fixedNames.clear();
    changes.clear();
    missing = MissingSummary();
}

bool CStatsImport::fillTable(const QString& vCode) const
{
    if (!data)
        return false;
    const StatsTable& table = *data;
    const QString code = vCode.trimmed();
    DataRows rows;
    DataLoad preparing;
    const DataLoad::Result result
        = preparing.run(tr("Preparing the table"), [&](ReadProgress& vProgress) {
              rows.reserve(
                  qsizetype(table.values.size()) * 4, qsizetype(table.values.size()), table.rows);
              // One buffer for every number: a string per cell would cost more than the rest.
              char digits[ToolData::numberSize];
              QChar number[32];
              for (int r = 0; r < table.rows; ++r) {
                  if (r % 4096 == 0) {
                      vProgress.report(int(qint64(r) * 1000 / table.rows));
                      if (vProgress.cancelled())
                          return false;
                  }
                  for (int c = 0; c < table.columns(); ++c) {
                      const double value = table.value(r, c);
                      if (std::isnan(value)) {
                          rows.addField(code);
                          continue;
                      }
                      const int length = ToolData::numberText(digits, value, table.isFloat(c));
                      for (int i = 0; i < length; ++i)
                          number[i] = QLatin1Char(digits[i]);
                      rows.addField(QStringView(number, length));
                  }
                  rows.endRow();
              }
              return true;
          });
    if (result != DataLoad::Done)
        return false;
    mImport.setRows(std::move(rows), table.columns());
    mImport.resetHeader();
    mImport.setHeaders(fixedNames);
    return true;
}

QString CStatsImport::toolDataPath() const
{
    const QFileInfo source(path);
    return source.dir().filePath(source.completeBaseName() + QStringLiteral(".dat"));
}
