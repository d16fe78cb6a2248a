/*
 * Implements the accessors of the variant-backed SoapValue and the SoapRecord, whose values and
 * specified flags are parallel vectors sized from the record type's members. A new record starts
 * each member at a default that depends on its kind, with every specified flag false. set and
 * setSpecifiedAt raise the flag. Access by name resolves the index through the type and raises an
 * error for an unknown member. Record and enumeration types are looked up in the SoapRegistry, so
 * they must be registered before such records are created.
 */
#include "gateways/soap/SoapValue.h"

#include "core/Errors.h"
#include "gateways/soap/SoapRegistry.h"

namespace soap {

namespace {
// A static empty list lets list() return a reference when the value holds no list.
const SoapList kEmptyList;

// The value a member holds before anything is assigned.
SoapValue initialValue(const FieldDef& f) {
    switch (f.kind) {
        case Kind::Integer:
            return SoapValue(qint32(0));
        case Kind::Boolean:
            return SoapValue(false);
        case Kind::Enumeration: {
            // findEnumeration is used so that an unregistered enumeration type gives an empty
            // literal instead of raising.
            const EnumType* e = SoapRegistry::instance().findEnumeration(f.typeName);
            return SoapValue(
                SoapEnum{e && !e->literals.isEmpty() ? e->literals.first() : QString()});
        }
        case Kind::Text:
            return SoapValue(QString());
        default:
            // Date-time, bytes, record, array, raw XML and None members start null.
            return {};
    }
}
}  // namespace

QString SoapValue::text() const {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    return {};
}

qint32 SoapValue::integer() const {
    if (const auto* i = std::get_if<qint32>(&v)) return *i;
    return 0;
}

SoapRecordPtr SoapValue::record() const {
    if (const auto* r = std::get_if<SoapRecordPtr>(&v)) return *r;
    return nullptr;
}

const SoapList& SoapValue::list() const {
    if (const auto* l = std::get_if<SoapList>(&v)) return *l;
    return kEmptyList;
}

SoapRecord::SoapRecord(const RecordType& type)
    : type_(&type), specified_(type.members.size(), false) {
    values_.reserve(type.members.size());
    for (const FieldDef& m : type.members) values_.push_back(initialValue(m));
}

SoapRecordPtr SoapRecord::create(const QString& typeName) {
    return std::make_shared<SoapRecord>(SoapRegistry::instance().recordType(typeName));
}

size_t SoapRecord::indexOf(const QString& member) const {
    const int i = type_->indexOf(member);
    if (i < 0) raiseError(QStringLiteral("%1 has no member %2").arg(type_->name, member));
    return size_t(i);
}

SoapRecord& SoapRecord::set(const QString& member, SoapValue value) {
    setSpecifiedAt(indexOf(member), std::move(value));
    return *this;
}

void SoapRecord::setSpecifiedAt(size_t index, SoapValue value) {
    // There is no bounds check: index must be below the member count, as indexOf guarantees.
    values_[index] = std::move(value);
    specified_[index] = true;
}

// Reading ignores the specified flag, so a member never assigned reads as its initial value.
const SoapValue& SoapRecord::get(const QString& member) const { return values_[indexOf(member)]; }

bool SoapRecord::isSpecified(const QString& member) const { return specified_[indexOf(member)]; }

}  // namespace soap
