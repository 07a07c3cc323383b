/*
 * Writes a small statistics file through ReadStat's writer, from variables and rows given by a
 * test. The steps follow the library's order: set up the writer, declare the variables with their
 * labels and missing values, begin the chosen format, insert the rows, then end. ReadStat passes
 * the finished bytes to writeBytes, which puts them into the open QFile. The result is an empty
 * string on success, otherwise the error text.
 */
#include "statsfixtures.h"

#include <QFile>

#include <readstat.h>

namespace StatsFixture {

namespace {

// vFile is the pointer that begin handed to ReadStat as user context, so it must be a QFile there.
// A failed write returns -1, which is passed on as it is.
ssize_t writeBytes(const void* vData, size_t vLength, void* vFile)
{
    return ssize_t(
        static_cast<QFile*>(vFile)->write(static_cast<const char*>(vData), qint64(vLength)));
}

// The three SAV variants share one writer and differ only in compression, which has to be chosen
// before writing begins.
readstat_error_t begin(Format vFormat, readstat_writer_t* vWriter, QFile* vFile, long vRows)
{
    switch (vFormat) {
    case Sav:
        return readstat_begin_writing_sav(vWriter, vFile, vRows);
    case SavRowCompressed:
        readstat_writer_set_compression(vWriter, READSTAT_COMPRESS_ROWS);
        return readstat_begin_writing_sav(vWriter, vFile, vRows);
    case Zsav:
        readstat_writer_set_compression(vWriter, READSTAT_COMPRESS_BINARY);
        return readstat_begin_writing_sav(vWriter, vFile, vRows);
    case Por:
        return readstat_begin_writing_por(vWriter, vFile, vRows);
    case Dta:
        return readstat_begin_writing_dta(vWriter, vFile, vRows);
    case Sas7bdat:
        return readstat_begin_writing_sas7bdat(vWriter, vFile, vRows);
    case Xpt:
        return readstat_begin_writing_xport(vWriter, vFile, vRows);
    }
    // Reached only by a value outside the cases above; the caller then reports it as a write
    // error.
    return READSTAT_ERROR_WRITE;
}

} // namespace

QString write(Format vFormat, const QString& vPath, const QVector<Variable>& vVariables,
    const QVector<Row>& vRows, int vVersion)
{
    QFile file(vPath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    readstat_writer_t* writer = readstat_writer_init();
    readstat_set_data_writer(writer, writeBytes);
    // A vVersion of 0 means no preference: DTA then gets 118, and the other formats keep the
    // library's default.
    if (vFormat == Dta)
        readstat_writer_set_file_format_version(writer, uint8_t(vVersion ? vVersion : 118));
    else if (vVersion)
        readstat_writer_set_file_format_version(writer, uint8_t(vVersion));
    QVector<readstat_variable_t*> variables;
    for (int i = 0; i < vVariables.size(); ++i) {
        const Variable& v = vVariables.at(i);
        const readstat_type_t type = v.text ? READSTAT_TYPE_STRING
            : v.asFloat                     ? READSTAT_TYPE_FLOAT
                                            : READSTAT_TYPE_DOUBLE;
        // The last argument is the storage width in bytes: 16 for text, 4 for a float and 8 for a
        // double.
        readstat_variable_t* variable
            = readstat_add_variable(writer, v.name.toUtf8().constData(), type,
                v.text          ? 16
                    : v.asFloat ? 4
                                : 8);
        if (!v.label.isEmpty())
            readstat_variable_set_label(variable, v.label.toUtf8().constData());
        for (double missing : v.missingValues)
            readstat_variable_add_missing_double_value(variable, missing);
        // A low bound above the high one means no range: 5 to 3 adds nothing, while 5 to 5
        // declares the single value 5.
        if (v.rangeLow <= v.rangeHigh)
            readstat_variable_add_missing_double_range(variable, v.rangeLow, v.rangeHigh);
        if (!v.valueLabels.isEmpty()) {
            // Each labelled variable gets its own set, named by its index, so the names stay
            // distinct: the third variable uses "labels2".
            const QByteArray setName = QStringLiteral("labels%1").arg(i).toUtf8();
            readstat_label_set_t* set
                = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, setName.constData());
            for (const auto& label : v.valueLabels)
                readstat_label_double_value(set, label.first, label.second.toUtf8().constData());
            readstat_variable_set_label_set(variable, set);
        }
        variables.append(variable);
    }
    // The row count is promised here, before any row exists, so the loop below must insert exactly
    // that many.
    readstat_error_t error = begin(vFormat, writer, &file, long(vRows.size()));
    // Both loops stop at the first error, and the later steps are skipped, so that error is the
    // one returned.
    for (int r = 0; error == READSTAT_OK && r < vRows.size(); ++r) {
        error = readstat_begin_row(writer);
        for (int c = 0; error == READSTAT_OK && c < variables.size(); ++c) {
            // value() gives an invalid QVariant past the end of a row, so with three variables a
            // row of two cells has its third written as missing.
            const QVariant cell = vRows.at(r).value(c);
            if (!cell.isValid())
                error = readstat_insert_missing_value(writer, variables.at(c));
            else if (cell.userType() == QMetaType::QChar)
                error = readstat_insert_tagged_missing_value(
                    writer, variables.at(c), char(cell.toChar().toLatin1()));
            else if (vVariables.at(c).text)
                error = readstat_insert_string_value(
                    writer, variables.at(c), cell.toString().toUtf8().constData());
            else if (vVariables.at(c).asFloat)
                error
                    = readstat_insert_float_value(writer, variables.at(c), float(cell.toDouble()));
            else
                error = readstat_insert_double_value(writer, variables.at(c), cell.toDouble());
        }
        if (error == READSTAT_OK)
            error = readstat_end_row(writer);
    }
    if (error == READSTAT_OK)
        error = readstat_end_writing(writer);
    // Runs after success and failure alike, and also releases the variables and label sets made
    // through this writer.
    readstat_writer_free(writer);
    return error == READSTAT_OK ? QString() : QString::fromUtf8(readstat_error_message(error));
}

} // namespace StatsFixture
