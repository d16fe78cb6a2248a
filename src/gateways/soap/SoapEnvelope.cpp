/*
 * Builds the request envelope as text and returns it as UTF-8. buildEnvelope writes the Envelope
 * and Body with the SOAP-ENV, xsd and xsi prefixes. The Body then holds either the single request
 * record's own element or a wrapper named after the operation containing each parameter. Writer
 * appends to one string: value dispatches on the field kind to nil, record, array, raw or scalar
 * output, recordBody walks a record's members, and list writes array items. wireText gives the
 * text form of scalars. Each element states a default namespace only where it differs from the one
 * its parent put in scope.
 */
#include "gateways/soap/SoapEnvelope.h"

#include "core/Errors.h"
#include "gateways/soap/SoapRegistry.h"
#include "gateways/soap/XmlText.h"
#include "gateways/soap/XsdDateTime.h"

namespace soap {

namespace {
QString escape(const QString& s) { return xmlEscape(s, false); }

// Writes elements with a default namespace; a child states its namespace only
// where it differs from the one in scope.
class Writer {
public:
    // Accumulates the whole envelope; nothing is encoded until buildEnvelope converts it once at
    // the end.
    QString out;

    void open(const QString& name, const QString& ns, const QString& scope,
              const QString& attrs = {}) {
        out += u'<' + name;
        if (ns != scope) out += QStringLiteral(" xmlns=\"") + escape(ns) + u'"';
        out += attrs + u'>';
    }
    void close(const QString& name) { out += QStringLiteral("</") + name + u'>'; }
    // Self-closing form of open, used here only for nil records.
    void empty(const QString& name, const QString& ns, const QString& scope, const QString& attrs) {
        out += u'<' + name;
        if (ns != scope) out += QStringLiteral(" xmlns=\"") + escape(ns) + u'"';
        out += attrs + QStringLiteral("/>");
    }

    void value(const FieldDef& f, const SoapValue& v, const QString& ns, const QString& scope,
               const QString& serviceNs);
    void recordBody(const RecordType& type, const SoapRecord& rec, const QString& ns,
                    const QString& serviceNs);
    void list(const FieldDef& f, const SoapList& items, const QString& ns,
              const QString& serviceNs);
};

// A record type without a namespace of its own takes the service's namespace.
QString recordNs(const RecordType& type, const QString& serviceNs) {
    return type.ns.isEmpty() ? serviceNs : type.ns;
}

// An explicit itemName wins; otherwise record items use their type's element name and scalars an
// XSD type name, so an integer list writes <int> items and text or unknown kinds write <string>.
QString itemElementName(const FieldDef& f) {
    if (!f.itemName.isEmpty()) return f.itemName;
    switch (f.itemKind) {
        case Kind::Record:
            return SoapRegistry::instance().recordType(f.typeName).element();
        case Kind::Integer:
            return QStringLiteral("int");
        case Kind::Boolean:
            return QStringLiteral("boolean");
        case Kind::DateTime:
            return QStringLiteral("dateTime");
        case Kind::Bytes:
            return QStringLiteral("base64Binary");
        default:
            return QStringLiteral("string");
    }
}

void Writer::value(const FieldDef& f, const SoapValue& v, const QString& ns, const QString& scope,
                   const QString& serviceNs) {
    const QString name = f.wireName();
    switch (f.kind) {
        case Kind::Record: {
            const SoapRecordPtr rec = v.record();
            // A null record becomes an empty element with xsi:nil="true"; the xsi prefix is
            // declared on the Envelope.
            if (!rec) {
                empty(name, ns, scope, QStringLiteral(" xsi:nil=\"true\""));
                return;
            }
            const RecordType& type = rec->type();
            // A record whose only member is its text content has no child element.
            open(name, ns, scope);
            // The namespace just written on the record element is passed as the scope, so members
            // in the same namespace repeat no xmlns.
            recordBody(type, *rec, ns, serviceNs);
            close(name);
            return;
        }
        case Kind::Array:
            open(name, ns, scope);
            list(f, v.list(), ns, serviceNs);
            close(name);
            return;
        // The text is appended unescaped and without an element of its own, so it must itself be
        // well-formed XML.
        case Kind::RawXml:
            out += v.text();
            return;
        default:
            open(name, ns, scope);
            out += escape(wireText(f, v));
            close(name);
    }
}

void Writer::recordBody(const RecordType& type, const SoapRecord& rec, const QString& scope,
                        const QString& serviceNs) {
    const QString ns = recordNs(type, serviceNs);
    for (size_t i = 0; i < type.members.size(); ++i) {
        const FieldDef& m = type.members[i];
        // Unset optional members are skipped; members without Optional are written whether set or
        // not.
        if (m.has(Optional) && !rec.specifiedAt(i)) continue;
        // Written as escaped text directly inside the record element, with no child element.
        if (m.has(TextContent)) {
            out += escape(wireText(m, rec.at(i)));
            continue;
        }
        // Unqualified members get an empty namespace, so under a namespaced parent they are
        // written with xmlns="" to leave the default namespace.
        value(m, rec.at(i), m.has(Unqualified) ? QString() : ns, scope, serviceNs);
    }
}

void Writer::list(const FieldDef& f, const SoapList& items, const QString& ns,
                  const QString& serviceNs) {
    // A field made up for one array item: items use the array's namespace with an equal scope, so
    // they never repeat an xmlns.
    FieldDef item;
    item.name = itemElementName(f);
    item.kind = f.itemKind;
    item.typeName = f.typeName;
    for (const SoapValue& v : items) value(item, v, ns, ns, serviceNs);
}
}  // namespace

// A missing or wrongly typed value yields "false" for booleans, an empty literal for enumerations
// and empty text for dates and bytes; integers and text go through the value's own accessors.
QString wireText(const FieldDef& field, const SoapValue& value) {
    switch (field.kind) {
        case Kind::Integer:
            return QString::number(value.integer());
        case Kind::Boolean: {
            const bool* b = std::get_if<bool>(&value.v);
            return b && *b ? QStringLiteral("true") : QStringLiteral("false");
        }
        case Kind::Enumeration: {
            const auto* e = std::get_if<SoapEnum>(&value.v);
            const QString literal = e ? e->literal : QString();
            return SoapRegistry::instance().enumeration(field.typeName).wireText(literal);
        }
        case Kind::DateTime: {
            const auto* d = std::get_if<QDateTime>(&value.v);
            return d ? toXsdDateTime(*d) : QString();
        }
        case Kind::Bytes: {
            const auto* b = std::get_if<QByteArray>(&value.v);
            return b ? QString::fromLatin1(b->toBase64()) : QString();
        }
        default:
            return value.text();
    }
}

QByteArray buildEnvelope(const SoapServiceInfo& info, const QString& ns, const Operation& op,
                         const SoapList& args) {
    // The SOAP version chooses the envelope namespace; the prefix stays SOAP-ENV either way.
    const QString env = info.soap12 ? kSoap12Env : kSoap11Env;
    Writer w;
    w.out = QStringLiteral(
                "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" "
                "xmlns:xsd=\"%2\" xmlns:xsi=\"%3\"><SOAP-ENV:Body>")
                .arg(env, kXsd, kXsi);
    // Checked before any parameter is written; on failure the partly built text is discarded with
    // the error.
    if (args.size() != op.params.size())
        raiseError(QStringLiteral("%1 takes %2 parameters, %3 given")
                       .arg(op.name)
                       .arg(op.params.size())
                       .arg(args.size()));
    if (info.literalParameters) {
        // Literal form: exactly one parameter, which must be a non-null record; the record's
        // element, not the operation's, becomes the Body's child and always states its namespace,
        // since nothing is in scope yet.
        const SoapRecordPtr rec = args.empty() ? nullptr : args.front().record();
        if (op.params.size() != 1 || !rec)
            raiseError(QStringLiteral("%1 needs one record parameter").arg(op.name));
        const RecordType& type = rec->type();
        const QString recNs = recordNs(type, ns);
        w.open(type.element(), recNs, QString());
        w.recordBody(type, *rec, recNs, ns);
        w.close(type.element());
    } else {
        // Wrapped form: the operation element declares the service namespace and the parameters
        // are written in declaration order within it.
        w.open(op.wireName(), ns, QString());
        for (size_t i = 0; i < op.params.size(); ++i) w.value(op.params[i], args[i], ns, ns, ns);
        w.close(op.wireName());
    }
    w.out += QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return w.out.toUtf8();
}

}  // namespace soap
