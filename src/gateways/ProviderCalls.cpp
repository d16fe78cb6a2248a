/*
 * Turns application settings into single provider requests. Each function builds its own client,
 * fills the records or arguments the registered operations expect, and reads one value out of the
 * answer. The session-based provider needs OpenDataportSession first, and its id goes into the
 * send or status request. Only the session call catches errors here, and it rethrows them with the
 * outcome marked known.
 */
#include "gateways/ProviderCalls.h"

#include "gateways/Dataport.h"
#include "gateways/Pelinta.h"
#include "gateways/TTMesaj.h"
#include "settings/Settings.h"

using namespace soap;

namespace {
// Wraps one text as a record with a single Value member; for example, type "GSM" carries the phone
// number.
SoapRecordPtr valueRecord(const char* type, const QString& value) {
    auto r = SoapRecord::create(QString::fromLatin1(type));
    r->set(QStringLiteral("Value"), value);
    return r;
}

// Returns null when the record is null or the named array is empty, so callers return an empty
// text instead of failing.
SoapRecordPtr firstRecord(const SoapRecordPtr& rec, const QString& arrayMember) {
    if (!rec) return nullptr;
    const SoapList& items = rec->list(arrayMember);
    return items.empty() ? nullptr : items.front().record();
}
}  // namespace

QString OpenDataportSession(const AppSettings& s) {
    auto client = GetMessageServicesSoap();
    auto session = SoapRecord::create(QStringLiteral("Session"));
    session->set(QStringLiteral("AccountNumber"), s.accountNumber)
        .set(QStringLiteral("UserName"), s.userName)
        .set(QStringLiteral("Password"), s.password);
    try {
        return client->Register_(session);
    } catch (OperatorError& e) {
        // Opening a session sends no message, whatever came back.
        e.setOutcomeUnknown(false);
        throw;
    }
}

QString SendDataport(const AppSettings& s, const QString& text, const QString& phone) {
    // This client is separate from the one OpenDataportSession makes for the session.
    auto client = GetMessageServicesSoap();
    const QString sessionId = OpenDataportSession(s);
    auto list = SoapRecord::create(QStringLiteral("MessageList"));
    // One phone record and one content record: a single message to a single recipient.
    list->set(QStringLiteral("GSMList"), SoapList{valueRecord("GSM", phone)})
        .set(QStringLiteral("ContentList"), SoapList{valueRecord("Content", text)});
    auto request = SoapRecord::create(QStringLiteral("SendSMSRequest"));
    // Send and delete dates are empty texts and the group is "0". The operator and unicode flags
    // go as enum values, not plain texts.
    request->set(QStringLiteral("SessionID"), sessionId)
        .set(QStringLiteral("Operator"), SoapEnum{QStringLiteral("Vodafone")})
        .set(QStringLiteral("GroupID"), QStringLiteral("0"))
        .set(QStringLiteral("Orginator"), s.sender)
        .set(QStringLiteral("ShortNumber"), s.shortNumber)
        .set(QStringLiteral("Isunicode"), SoapEnum{QStringLiteral("No")})
        .set(QStringLiteral("SendDate"), QString())
        .set(QStringLiteral("DeleteDate"), QString())
        .set(QStringLiteral("MessageList"), list);
    // Only the first result is read; a null answer or an empty Results list gives an empty id.
    const SoapRecordPtr first = firstRecord(client->SendSMS(request), QStringLiteral("Results"));
    return first ? first->text(QStringLiteral("MessageID")) : QString();
}

QString QueryDataportStatus(const AppSettings& s, const QString& messageId) {
    auto client = GetReportServicesSoap();
    const QString sessionId = OpenDataportSession(s);
    auto id = SoapRecord::create(QStringLiteral("MessageID"));
    id->set(QStringLiteral("Text"), messageId);
    auto request = SoapRecord::create(QStringLiteral("MessageStatusRequest"));
    request->set(QStringLiteral("SessionID"), sessionId)
        .set(QStringLiteral("MessageIDs"), SoapList{id});
    const SoapRecordPtr response = client->GetMessageStatus(request);
    // A null response gives an empty error text, which is not "0", so the empty text is returned.
    const QString error = response ? response->text(QStringLiteral("Error")) : QString();
    // Any Error other than "0", for example "5", is returned as the delivery state itself.
    if (error != u"0") return error;
    const SoapRecordPtr first = firstRecord(response, QStringLiteral("MessageStatusList"));
    return first ? first->text(QStringLiteral("Status")) : QString();
}

QString QueryTTMesajStatus(const AppSettings& s, const QString& messageId) {
    return GetService1Soap()->getSmsDetailFromID(s.userName, s.password, messageId);
}

QDateTime pelintaExpiry(const QDateTime& sendDate) {
    // Added to the instant, not to the clock time: a clock time built inside a
    // daylight-saving gap does not exist. The text then carries the offset in
    // force at the expiry.
    return sendDate.addSecs(4 * 3600);
}

void SendPelinta(const AppSettings& s, const QString& text, const QString& phone,
                 const QDateTime& now) {
    // A one-phone recipient list. The list of results that comes back is discarded.
    GetsmsserviceSoap()->SmsInsert_1_N(s.userName, s.password, now, pelintaExpiry(now), {phone},
                                       text);
}

QString FastSmsSendAddress(const QString& iniPath) {
    // Only the exact text "1" selects the WSDL address; "true" or " 1" fall to the URL address.
    const bool wsdl = readSetting(iniPath, Keys::FastSmsUseWsdl) == u"1";
    return readSetting(iniPath, wsdl ? Keys::FastSmsWsdlAddress : Keys::FastSmsUrlAddress);
}
