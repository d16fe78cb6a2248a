/*
 * Turns an HTTP answer into a SoapValue or throws. readAnswer parses the body once, after a depth
 * check, finds the Body through findBody, which also rejects mustUnderstand headers, and detects a
 * Fault. It judges faults, content type and status in a set order, then locates the result element
 * with findResult. readValue and readRecord convert that element according to the operation's
 * field kinds. Structural and status problems raise SoapTransportError; faults and refused headers
 * raise SoapFault.
 */
#include "gateways/soap/SoapReader.h"

#include <QDomDocument>
#include <QTextStream>
#include <QXmlStreamReader>
#include <exception>

#include "core/TextCatalog.h"
#include "gateways/soap/SoapErrors.h"
#include "gateways/soap/SoapRegistry.h"
#include "gateways/soap/XsdDateTime.h"

namespace soap {

namespace {
// Only element children; text, comments and other nodes are skipped.
std::vector<QDomElement> childElements(const QDomNode& parent) {
    std::vector<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.push_back(e);
    return out;
}

// Indent -1 makes QDomNode::save add no whitespace, so the markup comes back as compact as
// possible.
QString nodeXml(const QDomNode& node) {
    QString xml;
    QTextStream stream(&xml);
    node.save(stream, -1);
    return xml;
}

// Concatenates the children's markup without the element's own tags; a null node gives an empty
// string.
QString innerXml(const QDomNode& node) {
    QString xml;
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) xml += nodeXml(n);
    return xml;
}

// Matches xsi:nil in the XSI namespace only, and only for "true" in any case, not "1".
bool isNil(const QDomElement& e) {
    return e.attributeNS(kXsi, QStringLiteral("nil")).compare(u"true", Qt::CaseInsensitive) == 0;
}

// Matches by local name whatever the namespace and returns a null element when absent, so chained
// lookups on a missing parent also yield null instead of failing.
QDomElement child(const QDomElement& parent, const QString& localName) {
    for (const QDomElement& e : childElements(parent))
        if (e.localName() == localName) return e;
    return {};
}

[[noreturn]] void transportError(const QString& text) { throw SoapTransportError(text); }

void checkHttp(const HttpResponse& answer, const QString& endpoint) {
    // Status 500 is let through so that a SOAP 1.1 fault sent with it can reach fault handling; a
    // 404 gives, for example, "Not Found (404) - '<endpoint>'".
    const bool accepted = (answer.status >= 200 && answer.status <= 299) || answer.status == 500;
    if (!accepted)
        transportError(QStringLiteral("%1 (%2) - '%3'")
                           .arg(QString::fromLatin1(answer.reason))
                           .arg(answer.status)
                           .arg(endpoint));
    // An exact comparison of the trimmed, lowercased Content-Type value.
    const QByteArray type = answer.contentType().trimmed().toLower();
    if (type == "text/html" || type == "text/plain")
        transportError(QStringLiteral("Received content of invalid Content-Type setting: %1 - SOAP "
                                      "expects \"text/xml\"")
                           .arg(QString::fromLatin1(answer.contentType())));
}

// No SOAP answer comes near this; the document tree and its serialisation
// recurse once per level, so a hostile answer must be refused before both.
constexpr int kMaxDepth = 256;

bool nestedTooDeep(const QByteArray& body) {
    // Each level opens with a '<': an answer with fewer cannot be too deep,
    // and the usual one is spared a second pass over it.
    if (body.count('<') <= kMaxDepth) return false;
    // Counts nesting with a streaming reader and builds no tree; the 257th open level returns
    // true, and a malformed body ends the loop with false so that setContent reports the error.
    QXmlStreamReader scan(body);
    int depth = 0;
    while (!scan.atEnd()) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) return true;
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    return false;
}

QDomElement parseEnvelope(const SoapServiceInfo& info, const QByteArray& body, QDomDocument& doc) {
    if (nestedTooDeep(body))
        transportError(
            tx(u"Text.TooDeepXml", u"Yanıt %1 düzeyden derin iç içe XML içeriyor; okunmadı")
                .arg(kMaxDepth));
    QString error;
    int line = 0;
    int column = 0;
    // An empty or blank body is refused before the parser runs; setContent is asked for namespace
    // processing, so localName and namespaceURI below are filled.
    if (body.trimmed().isEmpty()) transportError(QStringLiteral("Invalid SOAP Response"));
    if (!doc.setContent(body, true, &error, &line, &column)) {
        transportError(QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column));
    }
    const QDomElement root = doc.documentElement();
    if (root.isNull()) transportError(QStringLiteral("Invalid SOAP Response"));
    // Either envelope namespace is accepted whatever info.soap12 says; the configured one appears
    // only in the message.
    if (root.localName() != u"Envelope" ||
        (root.namespaceURI() != kSoap11Env && root.namespaceURI() != kSoap12Env))
        transportError(QStringLiteral("DocumentElement %1:%2 expected, %3:%4 found")
                           .arg(info.soap12 ? kSoap12Env : kSoap11Env, QStringLiteral("Envelope"),
                                root.namespaceURI(), root.localName()));
    return root;
}

// Any header entry carrying mustUnderstand with "1" or "true", in any namespace, is refused with
// fault code MustUnderstand, since no header is acted on.
void checkHeader(const QDomElement& header) {
    for (const QDomElement& entry : childElements(header)) {
        const QDomNamedNodeMap attrs = entry.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            const QString name = a.localName().isEmpty() ? a.name() : a.localName();
            if (name != u"mustUnderstand") continue;
            if (a.value() == u"1" || a.value().compare(u"true", Qt::CaseInsensitive) == 0) {
                SoapFault fault(QStringLiteral("Soap header %1 with attribute 'mustUnderstand' set "
                                               "to true was not handled")
                                    .arg(entry.localName()));
                fault.faultCode = QStringLiteral("MustUnderstand");
                throw fault;
            }
        }
    }
}

// The Body, after the envelope's structure and headers were checked.
QDomElement findBody(const QDomElement& envelope) {
    // A second Header or a Header after the Body is an error; only the first Body counts, and any
    // other element is ignored.
    const auto children = childElements(envelope);
    if (children.empty()) transportError(QStringLiteral("Invalid SOAP request"));
    QDomElement body;
    bool headerSeen = false;
    for (const QDomElement& e : children) {
        if (e.localName() == u"Header") {
            if (headerSeen || !body.isNull())
                transportError(QStringLiteral("Invalid SOAP response"));
            headerSeen = true;
            checkHeader(e);
        } else if (e.localName() == u"Body" && body.isNull()) {
            body = e;
        }
    }
    if (body.isNull()) transportError(QStringLiteral("Invalid SOAP response"));
    return body;
}

// A fault without a message still says what it is.
QString faultMessage(const QString& text, const QString& code) {
    // For example, an empty text with code "soap:Server" gives "SOAP Fault: soap:Server", and with
    // no code just "SOAP Fault".
    if (!text.trimmed().isEmpty()) return text;
    return code.isEmpty() ? QStringLiteral("SOAP Fault") : QStringLiteral("SOAP Fault: ") + code;
}

[[noreturn]] void raiseFault(const QDomElement& fault) {
    const QDomElement reason = child(fault, QStringLiteral("Reason"));
    // A Reason or Code child marks the SOAP 1.2 shape, where the code is the text of Code/Value,
    // or of Code when there is no Value; otherwise the SOAP 1.1 children are read.
    if (!reason.isNull() || !child(fault, QStringLiteral("Code")).isNull()) {
        const QDomElement code = child(fault, QStringLiteral("Code"));
        const QDomElement value = child(code, QStringLiteral("Value"));
        const QString faultCode = (value.isNull() ? code : value).text().trimmed();
        SoapFault f(faultMessage(child(reason, QStringLiteral("Text")).text(), faultCode));
        f.faultCode = faultCode;
        f.faultNode = child(fault, QStringLiteral("Node")).text();
        f.faultRole = child(fault, QStringLiteral("Role")).text();
        f.faultDetail = innerXml(child(fault, QStringLiteral("Detail")));
        throw f;
    }
    const QString faultCode = child(fault, QStringLiteral("faultcode")).text().trimmed();
    SoapFault f(faultMessage(child(fault, QStringLiteral("faultstring")).text(), faultCode));
    f.faultCode = faultCode;
    f.faultActor = child(fault, QStringLiteral("faultactor")).text();
    f.faultDetail = innerXml(child(fault, QStringLiteral("detail")));
    throw f;
}

// Lookup order: returnName case-insensitively, then a sole child of any name, then a child named
// Result or Return; a null element means no match.
QDomElement findResult(const QDomElement& response, const Operation& op) {
    const auto children = childElements(response);
    if (!op.returnName.isEmpty())
        for (const QDomElement& e : children)
            if (e.localName().compare(op.returnName, Qt::CaseInsensitive) == 0) return e;
    if (children.size() == 1) return children.front();
    for (const QDomElement& e : children)
        if (e.localName().compare(u"Result", Qt::CaseInsensitive) == 0 ||
            e.localName().compare(u"Return", Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

SoapValue readValue(const FieldDef& f, const QDomElement& e);

// A nil element reads as empty text, and an element with child elements returns their markup as
// the text.
QString readText(const QDomElement& e) {
    if (isNil(e)) return {};
    if (!e.firstChildElement().isNull()) return innerXml(e);
    return e.text();
}

// A nil element still yields a record, with nothing specified; members absent from the answer stay
// unspecified.
SoapRecordPtr readRecord(const QString& typeName, const QDomElement& e) {
    auto rec = SoapRecord::create(typeName);
    if (isNil(e)) return rec;
    const RecordType& type = rec->type();
    for (size_t i = 0; i < type.members.size(); ++i) {
        const FieldDef& m = type.members[i];
        if (m.has(TextContent)) {
            // A TextContent member takes all the text of the record element.
            rec->setSpecifiedAt(i, e.text());
            continue;
        }
        const QDomElement c = child(e, m.wireName());
        if (!c.isNull()) rec->setSpecifiedAt(i, readValue(m, c));
    }
    return rec;
}

qint32 readInteger(const QString& text) {
    bool ok = false;
    // Surrounding blanks are allowed, but "12a" or a number outside qint32 fails toInt and raises
    // a transport error.
    const qint32 n = text.trimmed().toInt(&ok);
    if (!ok) transportError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

SoapValue readValue(const FieldDef& f, const QDomElement& e) {
    switch (f.kind) {
        case Kind::Integer:
            return readInteger(e.text());
        case Kind::Boolean: {
            const QString t = e.text().trimmed();
            // Only "1" or "true" in any case is true; any other text reads as false without an
            // error.
            return t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0;
        }
        case Kind::Enumeration:
            return SoapEnum{
                SoapRegistry::instance().enumeration(f.typeName).literalOf(e.text().trimmed())};
        case Kind::DateTime:
            return fromXsdDateTime(e.text());
        case Kind::Bytes:
            return QByteArray::fromBase64(e.text().trimmed().toLatin1());
        case Kind::Record:
            return readRecord(f.typeName, e);
        case Kind::RawXml:
            // Unlike a text field, this keeps the element's own tags.
            return nodeXml(e);
        case Kind::Array: {
            FieldDef item;
            item.kind = f.itemKind;
            item.typeName = f.typeName;
            SoapList items;
            // Every child element becomes an item, whatever its name.
            for (const QDomElement& c : childElements(e)) items.push_back(readValue(item, c));
            return items;
        }
        default:
            return readText(e);
    }
}

bool isXml(const HttpResponse& answer) {
    return !answer.body.isEmpty() && answer.contentType().toLower().contains("xml");
}
}  // namespace

// The answer is parsed once. A SOAP fault refuses the request whatever the
// status it comes with (SOAP 1.2 sends Sender faults with 400, some servers
// 200): an XML answer that parses as a fault is raised as one before the
// status is judged; one that does not parse leaves the status to decide.
SoapValue readAnswer(const SoapServiceInfo& info, const Operation& op, const HttpResponse& answer,
                     const QString& endpoint) {
    QDomDocument doc;
    QDomElement body;
    std::exception_ptr unreadable;  // no envelope
    std::exception_ptr refused;     // a header the program cannot honour
    try {
        // Runs even for a non-XML answer; any exception is held so that the order below decides
        // which one wins.
        body = findBody(parseEnvelope(info, answer.body, doc));
    } catch (const SoapTransportError&) {
        unreadable = std::current_exception();
    } catch (...) {
        // Catches the SoapFault from checkHeader and anything else that is not a transport error.
        refused = std::current_exception();
    }
    // When parsing failed, body is null, so first is null and no fault is seen.
    const QDomElement first = body.firstChildElement();
    const bool fault = !first.isNull() && first.localName() == u"Fault";
    // An XML answer that holds a refused header or a fault raises it before the status is judged;
    // for example a SOAP 1.2 Sender fault sent with 400 becomes a SoapFault, not an HTTP error.
    if (isXml(answer)) {
        if (refused) std::rethrow_exception(refused);
        if (fault) raiseFault(first);
    }
    checkHttp(answer, endpoint);
    // A bad status or HTML content type is reported ahead of the parse error it usually causes.
    if (unreadable) std::rethrow_exception(unreadable);
    if (refused) std::rethrow_exception(refused);
    if (fault) raiseFault(first);
    // In the literal form the Body itself holds the response element; in the wrapped form its
    // first child is the operation's response wrapper that holds the result.
    const QDomElement response = info.literalParameters ? body : first;
    // An operation without a result returns an empty value and does not look at the Body.
    if (op.result.kind == Kind::None) return {};
    const QDomElement result = response.isNull() ? QDomElement() : findResult(response, op);
    if (result.isNull()) {
        // A missing record result is accepted as empty unless requireResult is set; any other
        // missing result raises an error quoting the response markup.
        if (op.result.kind == Kind::Record && !op.requireResult) return {};
        transportError(QStringLiteral("SOAP Response Packet: element matching function return not "
                                      "found, received \"%1\"")
                           .arg(response.isNull() ? QString() : nodeXml(response)));
    }
    return readValue(op.result, result);
}

}  // namespace soap
