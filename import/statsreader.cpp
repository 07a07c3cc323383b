#include "statsreader.h"

#include <QFileInfo>
#include <QHash>

#include <readstat.h>

#include <limits>

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// What the ReadStat callbacks fill while a file is parsed.
struct Context
{
    StatsTable* table = nullptr;
    const StatsReader::Progress* progress = nullptr;
    bool cancelled = false;
    QStringList errors;
    QVector<int> columnOf; // variable index to table column, -1 for a dropped variable
    QStringList labelSetOf; // per column: the name of its value-label set
    QHash<QString, QHash<double, QString>> labelSets;
    long expectedRows = -1;
    qint64 fileSize = 0;
    size_t maxCells = 0;
    bool stata = false;
    int formatVersion = 0;
    QString fault; // why a handler stopped the parse
};

double numberOf(readstat_value_t vValue)
{
    switch (readstat_value_type(vValue)) {
    case READSTAT_TYPE_INT8:
        return readstat_int8_value(vValue);
    case READSTAT_TYPE_INT16:
        return readstat_int16_value(vValue);
    case READSTAT_TYPE_INT32:
        return readstat_int32_value(vValue);
    case READSTAT_TYPE_FLOAT:
        return double(readstat_float_value(vValue));
    case READSTAT_TYPE_DOUBLE:
        return readstat_double_value(vValue);
    default:
        return missing;
    }
}

int onMetadata(readstat_metadata_t* vMetadata, void* vContext)
{
    auto* context = static_cast<Context*>(vContext);
    context->expectedRows = readstat_get_row_count(vMetadata);
    context->formatVersion = readstat_get_file_format_version(vMetadata);
    return READSTAT_HANDLER_OK;
}

// Stata keeps each variable's value-label set name in a fixed-width field, and the parser hands
// over a pointer into that field: a name that fills it has no NUL inside the buffer.
QString labelSetName(const Context& vContext, const char* vLabelSet)
{
    if (!vLabelSet)
        return QString();
    if (!vContext.stata)
        return QString::fromUtf8(vLabelSet);
    const size_t width = vContext.formatVersion >= 118 ? 129
        : vContext.formatVersion >= 110                ? 33
                                                       : 9;
    return QString::fromUtf8(vLabelSet, int(strnlen(vLabelSet, width)));
}

int onVariable(int vIndex, readstat_variable_t* vVariable, const char* vLabelSet, void* vContext)
{
    auto* context = static_cast<Context*>(vContext);
    StatsTable& table = *context->table;
    if (vIndex < 0 || vIndex > context->columnOf.size()) {
        context->fault = QObject::tr("the file's variables are out of order");
        return READSTAT_HANDLER_ABORT;
    }
    while (context->columnOf.size() <= vIndex)
        context->columnOf.append(-1);
    const QString name = QString::fromUtf8(readstat_variable_get_name(vVariable));
    if (readstat_variable_get_type_class(vVariable) == READSTAT_TYPE_CLASS_STRING) {
        table.droppedStrings.append(name);
        return READSTAT_HANDLER_SKIP_VARIABLE;
    }
    context->columnOf[vIndex] = table.names.size();
    table.names.append(name);
    table.labels.append(QString::fromUtf8(readstat_variable_get_label(vVariable)));
    table.floatColumns.append(readstat_variable_get_type(vVariable) == READSTAT_TYPE_FLOAT);
    context->labelSetOf.append(labelSetName(*context, vLabelSet));
    return READSTAT_HANDLER_OK;
}

// Makes room for one more row; false when the table would grow past what the reader may use.
bool addRow(Context& vContext)
{
    StatsTable& table = *vContext.table;
    const size_t width = size_t(table.columns());
    // The row count in the header is only a claim: no more is reserved than the file could
    // hold at one byte a cell.
    if (table.values.capacity() == 0 && vContext.expectedRows > 0) {
        size_t claimed = size_t(
            qMin<qint64>(qint64(vContext.expectedRows) * qint64(width), vContext.fileSize));
        if (vContext.maxCells > 0)
            claimed = qMin(claimed, vContext.maxCells);
        table.values.reserve(claimed);
    }
    if (vContext.maxCells > 0 && size_t(table.rows + 1) * width > vContext.maxCells) {
        vContext.fault = QObject::tr("its table is larger than the %1 MB the reader may use")
                             .arg(qulonglong(vContext.maxCells * sizeof(double) >> 20));
        return false;
    }
    ++table.rows;
    table.values.resize(size_t(table.rows) * width, missing);
    return true;
}

int onValue(int vRow, readstat_variable_t* vVariable, readstat_value_t vValue, void* vContext)
{
    auto* context = static_cast<Context*>(vContext);
    StatsTable& table = *context->table;
    const int column = context->columnOf.value(readstat_variable_get_index(vVariable), -1);
    if (column < 0)
        return READSTAT_HANDLER_OK;
    if (vRow < table.rows - 1 || vRow > table.rows) {
        context->fault = QObject::tr("the file's rows are out of order");
        return READSTAT_HANDLER_ABORT;
    }
    // The first value of a row: every variable is known by now.
    if (vRow == table.rows && !addRow(*context))
        return READSTAT_HANDLER_ABORT;
    // System-missing, user-defined (SPSS values and ranges) and tagged (.a-.z) all count.
    const bool isMissing = readstat_value_is_missing(vValue, vVariable);
    const size_t width = size_t(table.columns());
    table.values[size_t(vRow) * width + size_t(column)] = isMissing ? missing : numberOf(vValue);
    return READSTAT_HANDLER_OK;
}

int onValueLabel(const char* vLabelSet, readstat_value_t vValue, const char* vLabel, void* vContext)
{
    auto* context = static_cast<Context*>(vContext);
    if (readstat_value_type_class(vValue) != READSTAT_TYPE_CLASS_NUMERIC
        || readstat_value_is_tagged_missing(vValue) || readstat_value_is_system_missing(vValue))
        return READSTAT_HANDLER_OK;
    context->labelSets[QString::fromUtf8(vLabelSet)].insert(
        numberOf(vValue), QString::fromUtf8(vLabel));
    return READSTAT_HANDLER_OK;
}

void onError(const char* vMessage, void* vContext)
{
    static_cast<Context*>(vContext)->errors.append(QString::fromUtf8(vMessage).trimmed());
}

int onProgress(double vProgress, void* vContext)
{
    auto* context = static_cast<Context*>(vContext);
    if (*context->progress && !(*context->progress)(qBound(0, int(vProgress * 100), 100))) {
        context->cancelled = true;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

using Parse = readstat_error_t (*)(readstat_parser_t*, const char*, void*);

// Every file ending this reader knows, with its parser: the one list the dialogs and the
// routing of opened files draw on.
struct Format
{
    const char* suffix;
    Parse parse;
};
constexpr Format formats[] = {{"sav", readstat_parse_sav}, {"zsav", readstat_parse_sav},
    {"por", readstat_parse_por}, {"dta", readstat_parse_dta}, {"sas7bdat", readstat_parse_sas7bdat},
    {"xpt", readstat_parse_xport}};

Parse parserFor(const QString& vPath)
{
    const QString suffix = QFileInfo(vPath).suffix().toLower();
    for (const Format& format : formats)
        if (suffix == QLatin1String(format.suffix))
            return format.parse;
    return nullptr;
}

readstat_error_t parseWith(Parse vParse, const QString& vPath, Context* vContext)
{
    readstat_parser_t* parser = readstat_parser_init();
    readstat_set_metadata_handler(parser, onMetadata);
    readstat_set_variable_handler(parser, onVariable);
    readstat_set_value_handler(parser, onValue);
    readstat_set_value_label_handler(parser, onValueLabel);
    readstat_set_error_handler(parser, onError);
    readstat_set_progress_handler(parser, onProgress);
    readstat_set_handler_character_encoding(parser, "UTF-8");
    const readstat_error_t error = vParse(parser, QFile::encodeName(vPath).constData(), vContext);
    readstat_parser_free(parser);
    return error;
}

// ReadStat's own words for a failed parse, with what it reported on the way.
QString readStatReason(readstat_error_t vError, const QStringList& vErrors)
{
    QString reason = QString::fromUtf8(readstat_error_message(vError));
    if (!vErrors.isEmpty())
        reason += QStringLiteral(" (%1)").arg(vErrors.join(QStringLiteral("; ")));
    // ReadStat quotes the file's own bytes in some messages.
    for (QChar& c : reason)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    return reason;
}

// Whether a finished parse left no table to use, and then why.
bool unusable(
    const StatsTable& vTable, const Context& vContext, readstat_error_t vError, QString* vReason)
{
    // ReadStat may stop on a file whose every variable was skipped; text only is the reason.
    if (vTable.columns() == 0 && !vTable.droppedStrings.isEmpty())
        *vReason = QObject::tr("the file holds no numeric variables, only text: %1")
                       .arg(vTable.droppedStrings.join(QStringLiteral(", ")));
    else if (!vContext.fault.isEmpty())
        *vReason = vContext.fault;
    else if (vError != READSTAT_OK)
        *vReason = readStatReason(vError, vContext.errors);
    else if (vTable.columns() == 0)
        *vReason = QObject::tr("the file holds no variables");
    else if (vTable.rows == 0)
        *vReason = QObject::tr("the file holds no rows");
    else
        return false;
    return true;
}

void attachValueLabels(const Context& vContext, StatsTable& vTable)
{
    for (const QString& set : qAsConst(vContext.labelSetOf))
        vTable.valueLabels.append(
            set.isEmpty() ? QHash<double, QString>() : vContext.labelSets.value(set));
}

} // namespace

QStringList StatsReader::patterns()
{
    QStringList result;
    for (const Format& format : formats)
        result << QStringLiteral("*.") + QLatin1String(format.suffix);
    return result;
}

bool StatsReader::isStatsFile(const QString& vPath)
{
    return parserFor(vPath) != nullptr;
}

StatsReader::Result StatsReader::read(const QString& vPath, StatsTable& vTable, QString* vReason,
    const Progress& vProgress, size_t vMaxCells)
{
    auto fail = [&vTable, vReason](const QString& vText) {
        vTable = StatsTable();
        if (vReason)
            *vReason = vText;
        return Failed;
    };
    vTable = StatsTable();
    const Parse parse = parserFor(vPath);
    if (!parse)
        return fail(QObject::tr("not a statistics file type this program reads"));
    Context context;
    context.table = &vTable;
    context.progress = &vProgress;
    context.fileSize = QFileInfo(vPath).size();
    context.stata = parse == readstat_parse_dta;
    context.maxCells = vMaxCells;
    const readstat_error_t error = parseWith(parse, vPath, &context);
    if (context.cancelled) {
        vTable = StatsTable();
        return Cancelled;
    }
    QString reason;
    if (unusable(vTable, context, error, &reason))
        return fail(reason);
    attachValueLabels(context, vTable);
    return Ok;
}
