/*
 * Builds FieldDef descriptors through small factory functions and implements the lookups on the
 * declarations: a member index by declared name, the mapping between enumeration literals and
 * their wire texts, an operation by name, and the SOAPAction string of an operation. Every factory
 * goes through one helper that fills name, kind, flags and type name. The array factories then add
 * the item kind and the element name of the items.
 */
#include "gateways/soap/SoapTypes.h"

namespace soap {

namespace {
FieldDef make(const QString& name, Kind kind, int flags, const QString& type = {}) {
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.flags = flags;
    f.typeName = type;
    return f;
}
}  // namespace

FieldDef text(const QString& name, int flags) { return make(name, Kind::Text, flags); }
FieldDef integer(const QString& name, int flags) { return make(name, Kind::Integer, flags); }
FieldDef boolean(const QString& name, int flags) { return make(name, Kind::Boolean, flags); }
FieldDef dateTime(const QString& name, int flags) { return make(name, Kind::DateTime, flags); }
FieldDef bytes(const QString& name, int flags) { return make(name, Kind::Bytes, flags); }
FieldDef rawXml(const QString& name, int flags) { return make(name, Kind::RawXml, flags); }

FieldDef enumeration(const QString& name, const QString& type, int flags) {
    return make(name, Kind::Enumeration, flags, type);
}

FieldDef record(const QString& name, const QString& type, int flags) {
    return make(name, Kind::Record, flags, type);
}

FieldDef recordArray(const QString& name, const QString& itemType, const QString& itemName,
                     int flags) {
    FieldDef f = make(name, Kind::Array, flags, itemType);
    // For record arrays, typeName holds the item's record type and itemKind marks the items as
    // records.
    f.itemKind = Kind::Record;
    f.itemName = itemName;
    return f;
}

FieldDef textArray(const QString& name, const QString& itemName, int flags) {
    // Text arrays carry no type name, so typeName stays empty.
    FieldDef f = make(name, Kind::Array, flags);
    f.itemKind = Kind::Text;
    f.itemName = itemName;
    return f;
}

FieldDef renamed(FieldDef field, const QString& external) {
    field.external = external;
    return field;
}

int RecordType::indexOf(const QString& member) const {
    // Linear scan in declaration order; when two members share a name, the first one is found.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == member) return int(i);
    return -1;
}

QString EnumType::wireText(const QString& literal) const {
    const qsizetype i = literals.indexOf(literal);
    // An unknown literal passes through unchanged, and so does a known literal whose index lies
    // beyond wireTexts, because QStringList::value then returns the default.
    return i < 0 ? literal : wireTexts.value(i, literal);
}

QString EnumType::literalOf(const QString& wire) const {
    const qsizetype i = wireTexts.indexOf(wire);
    // The reverse lookup is exact and case-sensitive; an unknown wire text gives an empty string
    // instead of an error.
    return i < 0 ? QString() : literals[i];
}

const Operation* SoapServiceInfo::operation(const QString& name) const {
    for (const Operation& op : operations)
        if (op.name == name) return &op;
    return nullptr;
}

QString actionOf(const SoapServiceInfo& info, const QString& ns, const Operation& op) {
    // Example: namespace "urn:a" and operation wire name "Get" give "urn:a#Get".
    if (!info.actionPattern) return ns + u'#' + op.wireName();
    QString action = *info.actionPattern;
    // The pattern was registered with the built-in namespace; follow a replaced one.
    if (!info.ns.isEmpty() && ns != info.ns && action.startsWith(info.ns))
        action.replace(0, info.ns.size(), ns);
    // Example: the pattern "urn:a/%operationName%" registered with namespace "urn:a", called with
    // "urn:b" for operation "Get", gives "urn:b/Get"; every placeholder in the pattern is
    // replaced.
    return action.replace(QStringLiteral("%operationName%"), op.wireName());
}

}  // namespace soap
