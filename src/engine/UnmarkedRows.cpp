/*
 * Keeps the rows in a hash and mirrors it to a JSON file that holds an owner string and a rows
 * object keyed by row key. The constructor loads the file once. add and remove change the hash
 * first, then rewrite the whole file, and raise through RaiseError when that write fails.
 */
#include "engine/UnmarkedRows.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "core/Errors.h"

namespace {
// Columns are stored as [field, text] pairs in an array, which keeps their order; a null
// deliveryResult is left out, so fromJson leaves it null.
QJsonObject toJson(const StepAnswer& answer) {
    QJsonArray columns;
    for (const auto& [field, text] : answer.columns) columns.append(QJsonArray{field, text});
    QJsonObject o{{QStringLiteral("columns"), columns}};
    if (!answer.deliveryResult.isNull())
        o.insert(QStringLiteral("deliveryResult"), answer.deliveryResult);
    return o;
}

StepAnswer fromJson(const QJsonObject& o) {
    StepAnswer answer;
    for (const QJsonValue& c : o.value(QStringLiteral("columns")).toArray())
        answer.columns.append({c[0].toString(), c[1].toString()});
    if (o.contains(QStringLiteral("deliveryResult")))
        answer.deliveryResult = o.value(QStringLiteral("deliveryResult")).toString();
    return answer;
}
}  // namespace

// "/d/app.ini" gives "/d/app.unmarked.json"; completeBaseName drops only the last suffix, so
// "a.b.ini" gives "a.b.unmarked.json".
QString unmarkedRowsPath(const QString& iniPath) {
    const QFileInfo ini(iniPath);
    return ini.absolutePath() + u'/' + ini.completeBaseName() + QStringLiteral(".unmarked.json");
}

UnmarkedRows::UnmarkedRows(QString path, QString owner)
    : path_(std::move(path)), owner_(std::move(owner)) {
    load();
}

void UnmarkedRows::load() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    // A file written for another owner is ignored and loads nothing; the next save replaces or
    // removes it.
    if (doc.value(QStringLiteral("owner")).toString() != owner_) return;
    const QJsonObject rows = doc.value(QStringLiteral("rows")).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        rows_.insert(it.key(), fromJson(it.value().toObject()));
}

void UnmarkedRows::add(const QString& key, const StepAnswer& answer) {
    rows_.insert(key, answer);
    save();
}

void UnmarkedRows::remove(const QString& key) {
    if (rows_.remove(key) > 0) save();
}

void UnmarkedRows::save() const {
    // An empty set deletes the file instead of writing an empty one.
    if (rows_.isEmpty()) {
        if (QFile::exists(path_) && !QFile::remove(path_))
            RaiseError(QStringLiteral("%1 silinemedi").arg(path_));
        return;
    }
    QJsonObject rows;
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        rows.insert(it.key(), toJson(it.value()));
    QSaveFile file(path_);
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("owner"), owner_},
                                                       {QStringLiteral("rows"), rows}})
                                 .toJson();
    // QSaveFile replaces the file only on commit, so a failed or short write leaves the previous
    // file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        RaiseError(QStringLiteral("%1 yazılamadı: %2").arg(path_, file.errorString()));
}
