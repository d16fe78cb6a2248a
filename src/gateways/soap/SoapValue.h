#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

#include "gateways/soap/SoapTypes.h"

namespace soap {

class SoapRecord;
struct SoapValue;
using SoapList = std::vector<SoapValue>;
using SoapRecordPtr = std::shared_ptr<SoapRecord>;

struct SoapEnum {
    QString literal;
};

// One value on the wire: nothing, text, integer, boolean, date-time, bytes,
// enumeration literal, record, or a list of values.
struct SoapValue {
    using Variant = std::variant<std::monostate, QString, qint32, bool, QDateTime, QByteArray,
                                 SoapEnum, SoapRecordPtr, SoapList>;
    Variant v;

    SoapValue() = default;
    SoapValue(const QString& s) : v(s) {}
    SoapValue(const char* s) : v(QString::fromUtf8(s)) {}
    SoapValue(qint32 i) : v(i) {}
    SoapValue(bool b) : v(b) {}
    SoapValue(const QDateTime& d) : v(d) {}
    SoapValue(const QByteArray& b) : v(b) {}
    SoapValue(SoapEnum e) : v(std::move(e)) {}
    SoapValue(SoapRecordPtr r) : v(std::move(r)) {}
    SoapValue(SoapList l) : v(std::move(l)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    // Text of a text value; empty for anything else.
    QString text() const;
    qint32 integer() const;
    SoapRecordPtr record() const;  // null when not a record
    const SoapList& list() const;  // empty when not a list
};

// A record of a declared type: members in declaration order, each with its
// value and, for optional members, its specified flag.
class SoapRecord {
public:
    explicit SoapRecord(const RecordType& type);
    // A new record of a registered type.
    static SoapRecordPtr create(const QString& typeName);

    const RecordType& type() const { return *type_; }

    // Assigning raises the specified flag.
    SoapRecord& set(const QString& member, SoapValue value);
    const SoapValue& get(const QString& member) const;
    bool isSpecified(const QString& member) const;
    void setSpecifiedAt(size_t index, SoapValue value);

    const SoapValue& at(size_t index) const { return values_[index]; }
    bool specifiedAt(size_t index) const { return specified_[index]; }

    QString text(const QString& member) const { return get(member).text(); }
    SoapRecordPtr record(const QString& member) const { return get(member).record(); }
    const SoapList& list(const QString& member) const { return get(member).list(); }

private:
    size_t indexOf(const QString& member) const;

    const RecordType* type_;
    std::vector<SoapValue> values_;
    std::vector<bool> specified_;
};

}  // namespace soap
