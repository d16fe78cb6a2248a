/*
 * Checks a number against a region with libphonenumber and returns a reason text in the chosen
 * language, empty when the number is a mobile one; a cache keeps those reasons per number for one
 * region. The checks run in a fixed order (region, empty input, parse, validity, then type), and
 * the first failure gives the reason.
 */
#include "core/MobileNumber.h"

#include <phonenumbers/phonenumberutil.h>

#include <array>

#include "core/TextCatalog.h"

namespace {
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using Type = PhoneNumberUtil::PhoneNumberType;

struct TypeName {
    Type type;
    TextDef text;
};

constexpr TextDef kUnknownType{u"Text.NumberUnknownType", u"türü bilinmeyen numara"};
constexpr TextDef kBadCountry{u"Text.NumberBadCountry", u"ülke kodu tanınmıyor"};
constexpr TextDef kTooShort{u"Text.NumberTooShort", u"numara çok kısa"};
constexpr TextDef kTooLong{u"Text.NumberTooLong", u"numara çok uzun"};

// The kinds of number a message cannot reach, as the operator reads them.
constexpr auto kNotMobile = std::to_array<TypeName>({
    {Type::FIXED_LINE, {u"Text.NumberFixedLine", u"sabit hat numarası"}},
    {Type::TOLL_FREE, {u"Text.NumberTollFree", u"ücretsiz hat numarası"}},
    {Type::PREMIUM_RATE, {u"Text.NumberPremiumRate", u"ücretli hat numarası"}},
    {Type::SHARED_COST, {u"Text.NumberSharedCost", u"paylaşımlı ücretli hat numarası"}},
    {Type::VOIP, {u"Text.NumberVoip", u"internet telefonu numarası"}},
    {Type::PERSONAL_NUMBER, {u"Text.NumberPersonal", u"kişisel numara"}},
    {Type::PAGER, {u"Text.NumberPager", u"çağrı cihazı numarası"}},
    {Type::UAN, {u"Text.NumberUan", u"kurumsal tek numara"}},
    {Type::VOICEMAIL, {u"Text.NumberVoicemail", u"sesli mesaj numarası"}},
    {Type::UNKNOWN, kUnknownType},
});

// Both short cases share one text; any other parse error, such as input that is not a number at
// all, falls to the default.
QString parseFailure(PhoneNumberUtil::ErrorType error) {
    switch (error) {
        case PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR:
            return kBadCountry.text();
        case PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
        case PhoneNumberUtil::TOO_SHORT_NSN:
            return kTooShort.text();
        case PhoneNumberUtil::TOO_LONG_NSN:
            return kTooLong.text();
        default:
            return tx(u"Text.NumberNotPhone", u"telefon numarası değil");
    }
}

// Asked only for a number that parsed but is not valid, so a result that is still possible gets
// the general invalid text.
QString lengthFailure(PhoneNumberUtil::ValidationResult result) {
    switch (result) {
        case PhoneNumberUtil::TOO_SHORT:
            return kTooShort.text();
        case PhoneNumberUtil::TOO_LONG:
            return kTooLong.text();
        case PhoneNumberUtil::INVALID_COUNTRY_CODE:
            return kBadCountry.text();
        default:
            return tx(u"Text.NumberInvalid", u"geçerli bir numara değil");
    }
}

MobileCheck no(const QString& reason) { return {false, reason}; }
}  // namespace

// GetCountryCodeForRegion returns 0 for a region code the library does not know; the input is
// trimmed and upper-cased first, so " tr" and "TR" agree.
bool isKnownRegion(const QString& region) {
    return PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(
               region.trimmed().toUpper().toStdString()) != 0;
}

MobileCheck checkMobileNumber(const QString& number, const QString& region) {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const std::string regionCode = region.trimmed().toUpper().toStdString();
    if (util.GetCountryCodeForRegion(regionCode) == 0)
        return no(tx(u"Text.NumberBadRegion", u"numara bölgesi tanınmıyor: %1").arg(region));
    if (number.trimmed().isEmpty()) return no(tx(u"Text.NumberEmpty", u"numara boş"));
    PhoneNumber parsed;
    const auto error = util.Parse(number.trimmed().toStdString(), regionCode, &parsed);
    if (error != PhoneNumberUtil::NO_PARSING_ERROR) return no(parseFailure(error));
    if (!util.IsValidNumber(parsed))
        return no(lengthFailure(util.IsPossibleNumberWithReason(parsed)));
    const Type type = util.GetNumberType(parsed);
    // FIXED_LINE_OR_MOBILE is accepted because the library cannot tell the two apart for such
    // numbers.
    if (type == Type::MOBILE || type == Type::FIXED_LINE_OR_MOBILE) return {true, {}};
    for (const TypeName& t : kNotMobile)
        if (t.type == type) return no(t.text.text());
    return no(kUnknownType.text());
}

void MobileNumberCache::setRegion(const QString& region) {
    constexpr qsizetype kKeptNumbers = 100000;
    // Cached reasons hold for one region only; above 100000 entries they are all dropped to bound
    // memory.
    if (region != region_ || reasons_.size() > kKeptNumbers) reasons_.clear();
    region_ = region;
}

QString MobileNumberCache::reasonFor(const QString& number) {
    auto it = reasons_.constFind(number);
    if (it == reasons_.cend())
        it = reasons_.insert(number, checkMobileNumber(number, region_).reason);
    return *it;
}
