#include "core/MobileNumber.h"

#include <phonenumbers/phonenumberutil.h>

#include <array>

namespace {
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using Type = PhoneNumberUtil::PhoneNumberType;

struct TypeName {
    Type type;
    const char16_t* text;
};

// The kinds of number a message cannot reach, as the operator reads them.
constexpr auto kNotMobile = std::to_array<TypeName>({
    {Type::FIXED_LINE, u"sabit hat numarası"},
    {Type::TOLL_FREE, u"ücretsiz hat numarası"},
    {Type::PREMIUM_RATE, u"ücretli hat numarası"},
    {Type::SHARED_COST, u"paylaşımlı ücretli hat numarası"},
    {Type::VOIP, u"internet telefonu numarası"},
    {Type::PERSONAL_NUMBER, u"kişisel numara"},
    {Type::PAGER, u"çağrı cihazı numarası"},
    {Type::UAN, u"kurumsal tek numara"},
    {Type::VOICEMAIL, u"sesli mesaj numarası"},
    {Type::UNKNOWN, u"türü bilinmeyen numara"},
});

QString parseFailure(PhoneNumberUtil::ErrorType error) {
    switch (error) {
        case PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR:
            return QStringLiteral("ülke kodu tanınmıyor");
        case PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
        case PhoneNumberUtil::TOO_SHORT_NSN:
            return QStringLiteral("numara çok kısa");
        case PhoneNumberUtil::TOO_LONG_NSN:
            return QStringLiteral("numara çok uzun");
        default:
            return QStringLiteral("telefon numarası değil");
    }
}

QString lengthFailure(PhoneNumberUtil::ValidationResult result) {
    switch (result) {
        case PhoneNumberUtil::TOO_SHORT:
            return QStringLiteral("numara çok kısa");
        case PhoneNumberUtil::TOO_LONG:
            return QStringLiteral("numara çok uzun");
        case PhoneNumberUtil::INVALID_COUNTRY_CODE:
            return QStringLiteral("ülke kodu tanınmıyor");
        default:
            return QStringLiteral("geçerli bir numara değil");
    }
}

MobileCheck no(const QString& reason) { return {false, reason}; }
}  // namespace

bool isKnownRegion(const QString& region) {
    return PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(
               region.trimmed().toUpper().toStdString()) != 0;
}

MobileCheck checkMobileNumber(const QString& number, const QString& region) {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const std::string regionCode = region.trimmed().toUpper().toStdString();
    if (util.GetCountryCodeForRegion(regionCode) == 0)
        return no(QStringLiteral("numara bölgesi tanınmıyor: %1").arg(region));
    if (number.trimmed().isEmpty()) return no(QStringLiteral("numara boş"));
    PhoneNumber parsed;
    const auto error = util.Parse(number.trimmed().toStdString(), regionCode, &parsed);
    if (error != PhoneNumberUtil::NO_PARSING_ERROR) return no(parseFailure(error));
    if (!util.IsValidNumber(parsed))
        return no(lengthFailure(util.IsPossibleNumberWithReason(parsed)));
    const Type type = util.GetNumberType(parsed);
    if (type == Type::MOBILE || type == Type::FIXED_LINE_OR_MOBILE) return {true, {}};
    for (const TypeName& t : kNotMobile)
        if (t.type == type) return no(QString::fromUtf16(t.text));
    return no(QStringLiteral("türü bilinmeyen numara"));
}

void MobileNumberCache::setRegion(const QString& region) {
    constexpr qsizetype kKeptNumbers = 100000;
    if (region != region_ || reasons_.size() > kKeptNumbers) reasons_.clear();
    region_ = region;
}

QString MobileNumberCache::reasonFor(const QString& number) {
    auto it = reasons_.constFind(number);
    if (it == reasons_.cend())
        it = reasons_.insert(number, checkMobileNumber(number, region_).reason);
    return *it;
}
