/*
 * Picks how a message row goes to its provider: a fixed table pairs each selector text with a send
 * step and the row columns its answer writes, and both public lookups search that table. Each step
 * reads the account from the data module's settings and calls a gateway with the row's phone and
 * text. It then returns an answer whose columns the marking code writes onto the row. An unknown
 * selector gives a null step and no columns.
 */
#include "engine/ProviderStep.h"

#include "gateways/FastApi.h"
#include "gateways/HttpPost.h"
#include "gateways/ProviderCalls.h"
#include "gateways/TTMesaj.h"
#include "gateways/TurkcellFastSms101125C.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
const QString kProviderId = QStringLiteral("OPERATORSMSID");
const QString kAnswer = QStringLiteral("SONUC");

StepAnswer sendPelinta(RowContext& r) {
    SendPelinta(r.fdm.settings(), r.text, r.phone);
    return {};
}

// "0|123" or "0;123" carry the id; every marker is removed.
QString fastApiId(const QString& answer) {
    // The first marker found decides: "0;123" lacks "0|", matches "0;" and leaves "123". An answer
    // with neither marker gives an empty id.
    for (const QString& marker : {QStringLiteral("0|"), QStringLiteral("0;")})
        if (answer.contains(marker)) return QString(answer).remove(marker);
    return {};
}

StepAnswer sendFastApi(RowContext& r) {
    const AppSettings& s = r.fdm.settings();
    const QString answer = GetFastApiSoap()->SendSms(
        s.userName, s.password, s.sender, r.phone, r.text, r.jobId, true, QString(), 1, QString());
    // The whole answer goes to SONUC and the id to OPERATORSMSID, even when the id is empty.
    return {{{kProviderId, fastApiId(answer)}, {kAnswer, answer}}, {}};
}

StepAnswer sendFastSmsOld(RowContext& r) {
    const AppSettings& s = r.fdm.settings();
    // The older SOAP service takes its send address from the ini file, not from the loaded
    // settings.
    auto client = GetTurkcellFastSms101125CSoap(false, FastSmsSendAddress(s.iniPath));
    auto request = soap::SoapRecord::create(QStringLiteral("SendSmsTR"));
    request->set("UserName", s.userName)
        .set("Password", s.password)
        .set("Sender", s.sender)
        .set("Phone", r.phone)
        .set("MessageContent", r.text)
        .set("MsgSpecialId", r.jobId);
    const soap::SoapRecordPtr response = client->SendSmsTR(request);
    return {
        {{kProviderId, response->text("MsgIdList")}, {kAnswer, response->text("SendSmsTRResult")}},
        {}};
}

// Any value but "0" chooses the newer service, read anew for every message.
StepAnswer sendFastSms(RowContext& r) {
    if (readSetting(r.fdm.settings().iniPath, Keys::FastSmsNewVersion) != u"0")
        return sendFastApi(r);
    return sendFastSmsOld(r);
}

StepAnswer sendHttpPost(RowContext& r) {
    const AppSettings& s = r.fdm.settings();
    const QString templ = readSetting(s.iniPath, Keys::MessageTemplate);
    QString answer;
    // With URL posting on, the account and message go as form fields. Otherwise the message
    // template is filled, with Turkish letters folded when that key is "1", and posted as an XML
    // document.
    if (s.urlPostActive) {
        answer = r.poster.PostFormFields(
            s.iniPath, {"apiNo=1", "user=" + s.userName, "pass=" + s.password, "mesaj=" + r.text,
                        "numaralar=" + r.phone, "baslik=" + s.sender});
    } else {
        const bool fold = readSetting(s.iniPath, Keys::FoldTurkish) == u"1";
        const QString document = fillTemplate(templ, s, r.phone, r.text, fold);
        answer = PostXmlDocument(readSetting(s.iniPath, Keys::PostUrl), document);
    }
    return {{{kAnswer, answer}}, {}};
}

// An empty id leaves the row's answer columns as they are.
StepAnswer idAnswer(const QString& id) {
    if (id.isEmpty()) return {};
    return {{{kProviderId, id}}, {}};
}

StepAnswer sendDataport(RowContext& r) {
    return idAnswer(SendDataport(r.fdm.settings(), r.text, r.phone));
}

struct Provider {
    QString selector;
    bool anyCase;
    ProviderStep step;
    QStringList columns;  // what its answer writes on the row
};

// Searched in order and the first match wins. Only TTMESAJ ignores case. Each entry's columns list
// names the fields its step can fill.
const Provider kProviders[] = {
    {QStringLiteral("1"), false, sendPelinta, {}},
    {QStringLiteral("2"), false, sendFastSms, {kProviderId, kAnswer}},
    {QStringLiteral("3"), false, sendHttpPost, {kAnswer}},
    {QStringLiteral("DataPort"), false, sendDataport, {kProviderId}},
    {QStringLiteral("TTMESAJ"), true, SendTTMesaj, {kProviderId}},
};

const Provider* providerFor(const QString& selector) {
    // A selector "ttmesaj" is upper-cased to "TTMESAJ" and matches the last entry. A selector
    // "datapor" matches none.
    for (const Provider& p : kProviders)
        if ((p.anyCase ? selector.toUpper() : selector) == p.selector) return &p;
    return nullptr;
}
}  // namespace

ProviderStep providerStepFor(const QString& selector) {
    const Provider* p = providerFor(selector);
    return p ? p->step : nullptr;
}

QStringList answerColumnsFor(const QString& selector) {
    const Provider* p = providerFor(selector);
    return p ? p->columns : QStringList();
}

StepAnswer SendTTMesaj(RowContext& r) {
    const AppSettings& s = r.fdm.settings();
    const QString result =
        GetService1Soap()->sendSingleSMS(s.userName, s.password, r.phone, r.text, s.sender,
                                         QStringLiteral("0"), QStringLiteral("0"));
    // A "WP:" answer carries no columns and keeps the text in the answer's second member.
    // Otherwise "*OK*4567" becomes the id "4567", while a bare "*OK*" leaves an empty id and no
    // columns.
    if (result.left(3) == u"WP:") return {{}, result};
    return idAnswer(QString(result).remove(QStringLiteral("*OK*")));
}
