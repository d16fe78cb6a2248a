#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Declarations of SOAP interfaces, operations, records, arrays and
// enumerations. Each gateway states its service contract as tables of these;
// one generic writer and reader serve every service.
namespace soap {

enum class Kind {
    None,
    Text,
    Integer,
    Boolean,
    Enumeration,
    DateTime,
    Record,
    Array,
    Bytes,
    RawXml
};

enum FieldFlag {
    Optional = 1,     // carries a specified flag; written only once assigned
    Unqualified = 2,  // element in no namespace
    TextContent = 4,  // the record's own element text, not a child element
    Reference = 8,    // raw XML of an element of another namespace
};

// A record member or an operation parameter (or an operation's result).
struct FieldDef {
    QString name;
    QString external;  // wire name when the declared name cannot be used
    Kind kind = Kind::None;
    QString typeName;  // record or enumeration type; for arrays, the item's type
    Kind itemKind = Kind::None;
    QString itemName;  // element name of array items
    int flags = 0;

    QString wireName() const { return external.isEmpty() ? name : external; }
    bool has(FieldFlag f) const { return (flags & f) != 0; }
};

FieldDef text(const QString& name, int flags = 0);
FieldDef integer(const QString& name, int flags = 0);
FieldDef boolean(const QString& name, int flags = 0);
FieldDef dateTime(const QString& name, int flags = 0);
FieldDef bytes(const QString& name, int flags = 0);
FieldDef rawXml(const QString& name, int flags = Reference);
FieldDef enumeration(const QString& name, const QString& type, int flags = 0);
FieldDef record(const QString& name, const QString& type, int flags = 0);
FieldDef recordArray(const QString& name, const QString& itemType, const QString& itemName,
                     int flags = 0);
FieldDef textArray(const QString& name, const QString& itemName = {}, int flags = 0);
FieldDef renamed(FieldDef field, const QString& external);

struct RecordType {
    QString name;
    std::vector<FieldDef> members;
    QString elementName;  // empty: the name
    QString ns;           // empty: the namespace of the interface in use
    bool literalParameter = false;

    QString element() const { return elementName.isEmpty() ? name : elementName; }
    int indexOf(const QString& member) const;  // by declared name; -1 when absent
};

struct EnumType {
    QString name;
    QStringList literals;
    QStringList wireTexts;  // same length; the literal's text on the wire

    QString wireText(const QString& literal) const;
    QString literalOf(const QString& wire) const;  // empty when unknown
};

struct ArrayType {
    QString name;  // never sent
    Kind itemKind = Kind::Text;
    QString itemType;
};

struct Operation {
    QString name;
    QString external;
    QString returnName;
    bool resultOptional = false;
    std::vector<FieldDef> params;
    FieldDef result;  // kind None: no result
    // A record result whose element is missing fails the call instead of
    // reading as no record, so nothing is taken for an answer that says nothing.
    bool requireResult = false;

    QString wireName() const { return external.isEmpty() ? name : external; }
};

// One service interface with everything needed to call it.
struct SoapServiceInfo {
    QString interfaceName;
    QString serviceName;
    QString portName;
    QString addressKey;  // key prefix in the "Servis Adresleri" settings section
    QString ns;
    QString encoding = QStringLiteral("utf-8");
    std::optional<QString> actionPattern;
    bool documentStyle = true;
    bool literalParameters = false;
    bool soap12 = false;
    QString endpoint;
    QString wsdlAddress;
    int receiveTimeoutMs = 0;
    std::vector<Operation> operations;

    const Operation* operation(const QString& name) const;
};

// The action of an operation: the pattern with %operationName% replaced, or
// namespace#operation when no pattern was registered.
QString actionOf(const SoapServiceInfo& info, const QString& ns, const Operation& op);

inline const QString kSoap11Env = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSoap12Env = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

}  // namespace soap
