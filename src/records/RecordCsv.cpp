/*
 * Writes records as CSV. CsvHeader names the sixteen columns, and CsvRow gives one record's cells
 * in that order through platform::CsvRow.
 */
#include "RecordCsv.h"

#include "platform/CsvField.h"

#include <QJsonDocument>
#include <QStringList>

namespace records {
namespace {

// An empty object gives an empty cell, not {}.
QString Json(const QJsonObject& o) {
    return o.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// An unknown number gives an empty cell.
QString Number(const std::optional<int>& v) { return v ? QString::number(*v) : QString(); }

}  // namespace

QString CsvHeader() {
    return QStringLiteral(
        "time,kind,serial,id,station,result,detail,operator,host,line_before,line_after,values_before,values_after,"
        "details,program,uuid");
}

// The result column holds only the outcome word; the detail has a column of its own.
QString CsvRow(const Record& r) {
    return platform::CsvRow({UtcText(r.at), KindName(r.kind), r.serial, Number(r.moduleId), Number(r.station),
                             OutcomeName(r.outcome), r.detail, r.operatorName, r.host, Json(r.lineBefore),
                             Json(r.lineAfter), Json(r.valuesBefore), Json(r.valuesAfter), Json(r.details), r.program,
                             r.uuid});
}

}  // namespace records
