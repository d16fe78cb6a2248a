#pragma once

#include <QByteArray>
#include <QString>

// What a provider's SOAP service answers, built from the request itself.
struct SoapRequestInfo {
    bool valid = false;
    bool soap12 = false;
    QString operation;  // local name of the body's first child
    QString ns;         // its namespace
};

SoapRequestInfo inspectSoapRequest(const QByteArray& body);

// The plausible answer of the provider to this operation; `serial` makes ids
// unique, `credit` is what the credit operations report.
QString defaultResponseContent(const QString& operation, int serial, int credit);

// Whether the operation sends a message (and so costs one credit).
bool isSendOperation(const QString& operation);

// A full envelope around the response element `<op>Response` (SOAP 1.2 answers,
// like FastSMS's, name their response after the operation the same way).
QByteArray soapEnvelope(bool soap12, const QString& responseElement, const QString& ns,
                        const QString& content, const QString& header = {});

QByteArray soapFault(bool soap12, const QString& faultString, const QString& code);
