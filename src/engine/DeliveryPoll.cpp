#include "engine/DeliveryPoll.h"

#include <QSqlRecord>
#include <functional>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/StopRequest.h"
#include "engine/Texts.h"
#include "gateways/FastApi.h"
#include "gateways/ProviderCalls.h"
#include "gateways/TurkcellFastSms101125C.h"
#include "settings/Settings.h"
#include "store/DataModule.h"
#include "store/Identifiers.h"
#include "store/Transaction.h"

namespace {
const QString kProviderId = QStringLiteral("OPERATORSMSID");
const QString kResult = QStringLiteral("OPERATORSMSRESULT");

// Answers are written this many at a time, each batch one transaction (one
// sync of the disk); no write lock is held while the provider is asked.
constexpr size_t kBatch = 50;

struct Answer {
    int row;
    QString text;
};

using Question = std::function<QString(const QString& providerId)>;

// The question the selector's provider is asked for one row.
Question questionFor(const AppSettings& s) {
    if (s.providerSelector == u"DataPort")
        return [&s](const QString& id) { return QueryDataportStatus(s, id); };
    if (s.providerSelector == u"TTMesaj")
        return [&s](const QString& id) { return QueryTTMesajStatus(s, id); };
    // "2": one client for the whole poll.
    if (readSetting(s.iniPath, Keys::FastSmsNewVersion) != u"0") {
        std::shared_ptr<FastApiSoap> client = GetFastApiSoap();
        return [&s, client](const QString& id) {
            return fastApiStatus(client->GetStatus(s.userName, s.password, id, 1, QString()));
        };
    }
    std::shared_ptr<TurkcellFastSms101125CSoap> client = GetTurkcellFastSms101125CSoap();
    auto request = soap::SoapRecord::create(QStringLiteral("GetSmsReport"));
    request->set("UserName", s.userName).set("Password", s.password).set("Sender", s.sender);
    return [client, request](const QString& id) {
        request->set("MsgIdList", id);
        return client->GetSmsReport(request)->text("GetSmsReportResult");
    };
}

// The date setting may be empty (marking in place then sets only the status):
// the poll then takes GTARIH where the table has it, else no day limit.
QString pollDateField(DataModule& fdm, const QString& table) {
    const QString& date = fdm.settings().dateField;
    if (!date.isEmpty()) return requireIdentifier(date, IdentifierRole::DateField);
    const QString gtarih = QStringLiteral("GTARIH");
    return fdm.db.connection().record(table).contains(gtarih) ? gtarih : QString();
}

void openStatusQuery(DataModule& fdm) {
    const AppSettings& s = fdm.settings();
    const QString& table = requireIdentifier(s.tableName, IdentifierRole::MessageTable);
    const QString& status = requireIdentifier(s.statusField, IdentifierRole::StatusField);
    Dataset& q = fdm.preview;
    if (q.isOpen()) q.close();
    const SqlDialect& dialect = fdm.db.dialect();
    q.setCommandText(dialect.pollStatement(table, status, pollDateField(fdm, table)));
    q.setWriteTarget(table, s.keyField);
    q.open();
}

// Leaves the query on the row it was on.
void storeAnswers(Dataset& q, Database& db, std::vector<Answer> answers) {
    if (answers.empty()) return;
    const int current = q.recNo();
    const bool atEnd = q.eof();
    try {
        inTransaction(db, [&] {
            for (const Answer& a : answers) {
                q.moveTo(a.row);
                q.edit();
                q.setValue(kResult, q.fitToField(kResult, a.text));
                q.post();
            }
        });
    } catch (...) {
        q.cancel();
        throw;
    }
    if (!atEnd) q.moveTo(current);
}
}  // namespace

QString fastApiStatus(const QString& answer) {
    for (const QChar separator : {u'|', u';'}) {
        if (answer.contains(QString(u'0') + separator))
            return answer.mid(answer.indexOf(separator) + 1, 1);
    }
    return answer;
}

void PollDeliveryStatus(DataModule& fdm, const bool* stopRequested) {
    const AppSettings& s = fdm.settings();
    const QString& selector = s.providerSelector;
    if (selector != u"2" && selector != u"DataPort" && selector != u"TTMesaj") return;
    openStatusQuery(fdm);
    Dataset& q = fdm.preview;
    if (q.recordCount() <= 0) return;
    std::vector<Answer> answers;
    const auto store = [&] { storeAnswers(q, fdm.db, std::exchange(answers, {})); };
    try {
        const Question ask = questionFor(s);
        for (q.first(); !q.eof(); q.next()) {
            if ((stopRequested && *stopRequested) || processStopRequested()) break;
            answers.push_back({q.recNo(), ask(q.asString(kProviderId))});
            if (answers.size() >= kBatch) store();
        }
        store();
    } catch (const std::exception& e) {
        // The answers had before a provider error are kept.
        QString text = Texts::providerError(e);
        try {
            store();
        } catch (const std::exception& again) {
            text += u'\n' + errorText(again);
        }
        OperatorPanel::current().showMessage(text);
    }
}
