/*
 * Provides the screens' shared helpers for dates, numbers, titles, e-mail checks and avatar
 * pictures. Date text goes through one of two cursor-based parsers, then a common range check, and
 * is shifted to local time if it named a zone, before the formatter words it for the language.
 * Text that cannot be parsed is shown as it came. Avatar loading keeps a table of the latest
 * request per image, which the download's callback consults before it touches the image.
 */
#include "ui/common_utils.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "api/api.h"
#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "platform/engine/widgets.h"
#include "platform/services.h"
#include "rules/number_text.h"

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The order of the tests matters: the month is known to be 1 to 12 before DaysInMonth uses it as
// an index.
bool ValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

bool ValidTime(int h, int mi, int s) { return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59; }

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // January and February count as the end of the previous year, which puts the leap day last in
    // the shifted year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The -399 makes the division round down for negative
    // years, where integer division would round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Months count from March here, and (153 * month + 2) / 5 is the number of days before one: 0
    // for March, 31 for April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The subtraction makes 1970-01-01 day 0: its era 4 gives 584388 and its day of the era is
    // 135080, together 719468.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: finds the era, the year within it and the month counted from
// March, then returns January and February to the following calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before the division by 365: day 1460, the leap day that closes the
    // first four years, gives 1459 / 365 = 3 and not 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

using NumberText::Trim;

// A small cursor over the date-time text.
class Reader {
public:
    explicit Reader(std::string_view s) : mText(s) {}
    bool AtEnd() const { return mAt == mText.size(); }
    // The '\0' at the end is no digit and no character the parsers ask for, so Take and Number
    // fail there without a bounds test of their own.
    char Peek() const { return AtEnd() ? '\0' : mText[mAt]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++mAt;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, int& out) {
        // Digits beyond maxDigits stay unread: "20245" read with a maximum of 4 gives 2024 and
        // leaves "5" for the next step to refuse. A failed call may have moved the cursor and
        // written `out`, so the parsers give up rather than try again.
        int n = 0;
        int value = 0;
        while (n < maxDigits && std::isdigit(static_cast<unsigned char>(Peek()))) {
            value = value * 10 + (mText[mAt++] - '0');
            ++n;
        }
        out = value;
        return n >= minDigits;
    }
    void SkipDigits() {
        while (std::isdigit(static_cast<unsigned char>(Peek()))) ++mAt;
    }
    // `w` must be in upper case, as the text alone is raised before comparing. The cursor moves on
    // a full match and otherwise stays, so ParseUs can try "AM" where "PM" failed.
    bool TakeWord(std::string_view w) {
        if (mText.size() - mAt < w.size()) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(mText[mAt + i])) != w[i]) return false;
        mAt += w.size();
        return true;
    }

private:
    std::string_view mText;
    size_t mAt = 0;
};

// "HH:mm[:ss[.fff]]" after the date.
bool ReadTime(Reader& r, CommonUtils::DateTime& dt, int minHourDigits) {
    if (!r.Number(minHourDigits, 2, dt.Hour) || !r.Take(':') || !r.Number(2, 2, dt.Minute)) return false;
    if (r.Take(':')) {
        if (!r.Number(2, 2, dt.Second)) return false;
        if (r.Take('.') || r.Take(',')) {
            int ignored = 0;
            // A fraction mark needs at least one digit after it; the fraction itself is dropped,
            // whatever its length.
            if (!r.Number(1, 1, ignored)) return false;
            r.SkipDigits();
        }
    }
    return true;
}

// "Z", "+hh:mm", "+hhmm" or "+hh".
bool ReadZone(Reader& r, CommonUtils::DateTime& dt) {
    if (r.Take('Z') || r.Take('z')) {
        dt.OffsetMinutes = 0;
        return true;
    }
    int sign = r.Take('+') ? 1 : (r.Take('-') ? -1 : 0);
    if (!sign) return false;
    int h = 0, m = 0;
    if (!r.Number(2, 2, h)) return false;
    if (r.Take(':')) {
        if (!r.Number(2, 2, m)) return false;
    } else {
        // A minimum of zero digits lets "+07" pass with m still 0, while "+0730" gives 30.
        r.Number(0, 2, m);
    }
    if (h > 14 || m > 59) return false;
    // The sign covers the minutes too: "-03:30" gives -(3 * 60 + 30) = -210.
    dt.OffsetMinutes = sign * (h * 60 + m);
    return true;
}

// Checks the shape and leaves ranges to ParseDateTime, so month 13 passes here. The time is
// optional, and a zone is accepted after a time but not straight after the date.
std::optional<CommonUtils::DateTime> ParseIso(std::string_view text) {
    CommonUtils::DateTime dt;
    Reader r(text);
    if (!r.Number(4, 4, dt.Year) || !r.Take('-') || !r.Number(2, 2, dt.Month) || !r.Take('-') ||
        !r.Number(2, 2, dt.Day))
        return std::nullopt;
    if (r.Take('T') || r.Take('t') || r.Take(' ')) {
        if (!ReadTime(r, dt, 2)) return std::nullopt;
        r.Take(' ');
        if (!r.AtEnd() && !ReadZone(r, dt)) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return dt;
}

// The month comes first: "3/4/2024" is 4 March. Without AM or PM the hour is taken as written, on
// the 24-hour clock.
std::optional<CommonUtils::DateTime> ParseUs(std::string_view text) {
    CommonUtils::DateTime dt;
    Reader r(text);
    if (!r.Number(1, 2, dt.Month) || !r.Take('/') || !r.Number(1, 2, dt.Day) || !r.Take('/') ||
        !r.Number(4, 4, dt.Year))
        return std::nullopt;
    if (r.Take(' ')) {
        if (!ReadTime(r, dt, 1)) return std::nullopt;
        if (r.Take(' ')) {
            const bool pm = r.TakeWord("PM");
            if (!pm && !r.TakeWord("AM")) return std::nullopt;
            // Tested before the conversion, which would hide the error: "13:00 PM" would turn into
            // a plausible hour 13.
            if (dt.Hour < 1 || dt.Hour > 12) return std::nullopt;
            // 12 % 12 = 0 makes 12 AM midnight and 12 PM noon; 3 PM becomes 3 + 12 = 15.
            dt.Hour = dt.Hour % 12 + (pm ? 12 : 0);
        }
    }
    if (!r.AtEnd()) return std::nullopt;
    return dt;
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

// Each backslash is one character of the expression.
const char* const CommonUtils::MatchEmailPattern =
    R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)";

CommonUtils::DateTime CommonUtils::DateTime::FromTicks(int64_t ticks) {
    // A tick is 100 nanoseconds. Fractions of a second are cut off by the division below.
    constexpr int64_t ticksPerSecond = 10'000'000;
    // Ticks count from 0001-01-01, which is day -719162 of the 1970 epoch.
    constexpr int64_t epochDay = -719162;
    // Nothing lies before the first tick.
    const int64_t seconds = (ticks < 0 ? 0 : ticks) / ticksPerSecond;
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    DateTime dt;
    CivilFromDays(days + epochDay, dt.Year, dt.Month, dt.Day);
    dt.Hour = static_cast<int>(rest / 3600);
    dt.Minute = static_cast<int>(rest / 60 % 60);
    dt.Second = static_cast<int>(rest % 60);
    return dt;
}

CommonUtils::DateTime CommonUtils::DateTime::ToLocal() const {
    // A time that named no zone has nothing to convert from and is returned unchanged.
    if (!OffsetMinutes) return *this;
    // The offset is subtracted to reach UTC: 10:00 at +420 minutes is 03:00 UTC. The 64-bit day
    // count keeps the seconds from overflowing for far dates.
    const int64_t utc = DaysFromCivil(Year, Month, Day) * 86400 + Hour * 3600 + Minute * 60 + Second -
                        static_cast<int64_t>(*OffsetMinutes) * 60;
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    DateTime out;
    if (!localtime_r(&t, &local)) {
        // No zone rules at hand: show the time as written.
        out = *this;
        // Without an offset the result counts as converted, so another ToLocal leaves it alone.
        out.OffsetMinutes.reset();
        return out;
    }
    // The C library counts years from 1900 and months from 0.
    out.Year = local.tm_year + 1900;
    out.Month = local.tm_mon + 1;
    out.Day = local.tm_mday;
    out.Hour = local.tm_hour;
    out.Minute = local.tm_min;
    // tm_sec can be 60 on a leap second, which is outside the range ValidTime accepts.
    out.Second = std::min(local.tm_sec, 59);
    return out;
}

std::string CommonUtils::ToNativeCurrency(int32_t num, std::string_view languageCode) {
    // Each language's own mark between groups of three: Vietnamese writes "1.200"; English,
    // Japanese, Korean and both Chinese write "1,200" (a "." there would read as a fraction).
    const char separator = languageCode == "vi" ? '.' : ',';
    const bool negative = num < 0;
    // Negating in unsigned arithmetic also works for the most negative value, whose magnitude
    // 2147483648 does not fit in int32_t.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(num) : static_cast<uint32_t>(num);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    if (negative) out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A mark goes before a digit when the digits left are a multiple of three: "12345" has 3
        // left at i = 2 and becomes "12,345". The test for i > 0 keeps "123" from starting with a
        // mark.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

std::string CommonUtils::GetSubtitleByWin(int64_t win) {
    static const struct {
        int64_t above;
        const char* title;
    } titles[] = {
        {499'999, TextKey("Emperor")},       {99'999, TextKey("Grand Master")},  {49'999, TextKey("Great Master")}, {9'999, TextKey("Master")},
        {4'999, TextKey("Golden General")},  {999, TextKey("Silver General")},   {499, TextKey("Golden Soldier")},  {49, TextKey("Silver Soldier")},
        {9, TextKey("Junior")},
    };
    // The thresholds fall, so the first one passed gives the highest title: 500 fails 999 but
    // passes 499. A new row must keep that order. 9 wins or fewer, negative numbers included, pass
    // none.
    for (const auto& t : titles)
        if (win > t.above) return t.title;
    return TextKey("Newbie");
}

bool CommonUtils::IsEmail(std::string_view email) {
    // No deliverable address is longer than 254 characters.
    if (email.empty() || email.size() > 254) return false;
    // RE2 matches in time linear in the input: the expression's nested repetitions would
    // backtrack exponentially in a backtracking matcher. Latin-1 reads the text byte by byte, as
    // the expression's ASCII classes expect, whatever bytes a pasted text holds.
    static const re2::RE2 pattern(MatchEmailPattern, [] {
        re2::RE2::Options options;
        options.set_encoding(re2::RE2::Options::EncodingLatin1);
        options.set_log_errors(false);
        return options;
    }());
    // FullMatch requires the whole text to fit, not a part of it. If the expression did not
    // compile, no address is accepted.
    return pattern.ok() && re2::RE2::FullMatch(re2::StringPiece(email.data(), email.size()), pattern);
}

// Null is tested before the string_view is built, because its constructor reads the characters to
// find the length.
bool CommonUtils::IsEmail(const char* email) { return email && IsEmail(std::string_view(email)); }

bool CommonUtils::IsCorrectDate(std::string_view date) {
    // The day comes first: "31-12-2024" passes and "2024-12-31" does not. The size test must
    // precede the indexing.
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return false;
    Reader r(date);
    int d = 0, m = 0, y = 0;
    if (!r.Number(2, 2, d) || !r.Take('-') || !r.Number(2, 2, m) || !r.Take('-') || !r.Number(4, 4, y) || !r.AtEnd())
        return false;
    return ValidDate(y, m, d);
}

bool CommonUtils::IsCorrectDate(const char* date) { return date && IsCorrectDate(std::string_view(date)); }

// In these four functions 0 stands both for a parsed zero and for text that gives no number; a
// caller that must tell them apart needs ParseInteger itself.
int32_t CommonUtils::ParseInt(std::string_view text) { return NumberText::ParseInteger<int32_t>(text).value_or(0); }
int32_t CommonUtils::ParseInt(const char* text) { return text ? ParseInt(std::string_view(text)) : 0; }
int64_t CommonUtils::ParseLong(std::string_view text) { return NumberText::ParseInteger<int64_t>(text).value_or(0); }
int64_t CommonUtils::ParseLong(const char* text) { return text ? ParseLong(std::string_view(text)) : 0; }

std::optional<CommonUtils::DateTime> CommonUtils::ParseDateTime(std::string_view text) {
    text = Trim(text);
    // The slash decides the form, and there is no second attempt with the other parser.
    std::optional<DateTime> dt = text.find('/') != std::string_view::npos ? ParseUs(text) : ParseIso(text);
    // Catches what has the right shape but is no real moment, such as "2023-02-29" or "24:00".
    if (!dt || !ValidDate(dt->Year, dt->Month, dt->Day) || !ValidTime(dt->Hour, dt->Minute, dt->Second))
        return std::nullopt;
    return dt;
}

std::string CommonUtils::GetFriendlyShortDatetime(const DateTime& dateTime, std::string_view languageCode,
                                                  int currentYear) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string time = TwoDigits(dateTime.Hour) + ":" + TwoDigits(dateTime.Minute);
    const bool withYear = dateTime.Year != currentYear;
    const std::string year = std::to_string(dateTime.Year);
    const std::string month = std::to_string(dateTime.Month), day = std::to_string(dateTime.Day);
    // An earlier year's match is told by its day; the hour matters for this year's.
    if (languageCode == "vi") {
        const std::string date = TwoDigits(dateTime.Day) + "/" + TwoDigits(dateTime.Month);
        return withYear ? date + "/" + year : time + " " + date;
    }
    if (languageCode == "ja" || languageCode == "cn" || languageCode == "tw")
        return withYear ? year + "年" + month + "月" + day + "日" : month + "月" + day + "日 " + time;
    if (languageCode == "kr") return withYear ? year + "년 " + month + "월 " + day + "일" : month + "월 " + day + "일 " + time;
    // The clamp keeps the index inside the table for a DateTime that did not pass through
    // ParseDateTime's checks.
    const std::string date = std::string(kMonths[std::clamp(dateTime.Month, 1, 12) - 1]) + " " + day;
    // 5 March 2024 at 09:07 reads "Mar 5, 09:07" when currentYear is 2024 and "Mar 5, 2024"
    // otherwise.
    return withYear ? date + ", " + year : date + ", " + time;
}

std::string CommonUtils::GetFriendlyShortDatetime(const DateTime& dateTime) {
    return GetFriendlyShortDatetime(dateTime, SettingData::LangString(),
                                    DateTime::FromTicks(Platform::Clock().NowTicks()).Year);
}

std::string CommonUtils::GetFriendlyShortDatetime(std::string_view text) {
    const std::optional<DateTime> dt = ParseDateTime(text);
    if (!dt) return std::string(text);
    // Converted before formatting, because the shift can move the time to another day or year, and
    // the year decides which form is shown.
    return GetFriendlyShortDatetime(dt->ToLocal());
}

std::string CommonUtils::GetDeviceId() { return Platform::DeviceId().Get(); }

std::string CommonUtils::ToNativeCurrency(int32_t num) { return ToNativeCurrency(num, SettingData::LangString()); }

namespace {

// The latest avatar request of each image (by handle key), so that a slow download never
// overwrites what a reused row was given after it.
std::unordered_map<uint64_t, uint64_t>& AvatarRequests() {
    // An entry stays until its download's callback runs or a built-in avatar is chosen for the
    // image; a newer download overwrites it.
    static std::unordered_map<uint64_t, uint64_t> requests;
    return requests;
}

void ShowTemplate(RawImage* image, uint64_t index) {
    const auto& avatars = CommonUtils::Avatars;
    // An unknown template number shows the first one rather than nothing.
    if (index >= avatars.size()) index = 0;
    // Clears the picture as well as setting the sprite, since a reused image may still hold a
    // downloaded one.
    image->SetPicture(nullptr);
    image->SetSprite(avatars.empty() ? std::string() : avatars[index]);
}

}  // namespace

void CommonUtils::LoadAvatar(RawImage* image, int64_t avatar) {
    if (!image) return;
    const NodeHandle<RawImage> target(image);
    // Zero and negative values name built-in templates, -3 being Avatars[3]; positive ones are ids
    // to download.
    if (avatar < 1) {
        // With the entry gone, a download still under way finds no request of its own and leaves
        // the template in place.
        AvatarRequests().erase(target.Key());
        // -avatar without overflow for the most negative value.
        ShowTemplate(image, static_cast<uint64_t>(0) - static_cast<uint64_t>(avatar));
        return;
    }
    static uint64_t nextRequest = 0;
    const uint64_t request = ++nextRequest;
    // Stored before the download starts, so that the callback finds its request even if it runs
    // before LoadAvatarFB returns.
    AvatarRequests()[target.Key()] = request;
    API::LoadAvatarFB(avatar, [target, request](Kesto::PictureRef picture) {
        auto it = AvatarRequests().find(target.Key());
        // If request 8 has replaced request 7 on the same image, the answer to 7 finds 8 here and
        // stops, leaving the entry for 8's own answer.
        if (it == AvatarRequests().end() || it->second != request) return;
        // Erased before the image is looked up, so the entry also goes when the image no longer
        // exists.
        AvatarRequests().erase(it);
        RawImage* image = target.Get();
        if (!image) return;  // destroyed while the picture was on its way
        if (picture) {
            image->SetSprite("");
            image->SetPicture(std::move(picture));
        } else {
            // An empty picture means the download brought nothing to show, so the first template
            // takes its place.
            ShowTemplate(image, 0);
        }
    });
}
