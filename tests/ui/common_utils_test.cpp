#include "ui/common_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

#include "core/setting_data.h"
#include "tests/ui/backtracking_email.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/static_state.h"

namespace {

TEST(CommonUtils, ToNativeCurrencyGroupsByThreeAsEachLanguageDoes) {
    struct Case {
        int32_t num;
        const char* comma;       // English, Japanese, Korean, both Chinese
        const char* vietnamese;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {1200, "1,200", "1.200"},
        {-1000, "-1,000", "-1.000"},
        {-999, "-999", "-999"},
        {123456, "123,456", "123.456"},
        {1234567, "1,234,567", "1.234.567"},
        {INT_MAX, "2,147,483,647", "2.147.483.647"},
        {INT_MIN, "-2,147,483,648", "-2.147.483.648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        for (const char* code : {"en", "ja", "kr", "tw", "cn"}) EXPECT_EQ(CommonUtils::ToNativeCurrency(c.num, code), c.comma) << code;
        EXPECT_EQ(CommonUtils::ToNativeCurrency(c.num, "vi"), c.vietnamese);
    }
}

TEST(CommonUtils, ToNativeCurrencyFollowsTheLanguageSetting) {
    kit::StaticStateGuard statics;
    EXPECT_EQ(CommonUtils::ToNativeCurrency(1200), "1,200");
    SettingData::Language = 1;  // "vi"
    EXPECT_EQ(CommonUtils::ToNativeCurrency(1200), "1.200");
    SettingData::Language = 5;  // "cn"
    EXPECT_EQ(CommonUtils::ToNativeCurrency(1200), "1,200");
}

// Each limit has two rows, the last count of one title and the first of the next, such as 49 and
// 50, so a comparison that is off by one shows up. The ends cover a negative count and the largest
// int64_t.
TEST(CommonUtils, SubtitleTableBoundaries) {
    struct Case {
        int64_t wins;
        const char* title;
    } cases[] = {
        {-1, "Newbie"},
        {0, "Newbie"},
        {9, "Newbie"},
        {10, "Junior"},
        {49, "Junior"},
        {50, "Silver Soldier"},
        {499, "Silver Soldier"},
        {500, "Golden Soldier"},
        {999, "Golden Soldier"},
        {1000, "Silver General"},
        {4999, "Silver General"},
        {5000, "Golden General"},
        {9999, "Golden General"},
        {10000, "Master"},
        {49999, "Master"},
        {50000, "Great Master"},
        {99999, "Great Master"},
        {100000, "Grand Master"},
        {499999, "Grand Master"},
        {500000, "Emperor"},
        {INT64_MAX, "Emperor"},
    };
    for (const Case& c : cases) EXPECT_EQ(CommonUtils::GetSubtitleByWin(c.wins), c.title) << c.wins;
}

// The accepted rows show two kinds of host: names whose last label has three or four letters, and
// four numbers of at most 255. Many refused rows differ from a good address in one detail, such as
// a trailing space or a doubled dot.
TEST(CommonUtils, IsEmailFollowsTheExpression) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", false},
        {"player@example.com", true},
        {"first.last@mail.example.org", true},
        {"a@example.com", true},                  // one letter
        {"a-b_c@example.info", true},              // word characters and hyphens
        {"x@example.abcde", false},               // a five-letter last label
        {"x@example.c", false},                   // a one-letter last label
        {"x@192.168.1.255", true},
        {"x@255.255.255.255", true},
        {"x@256.1.1.1", false},
        {"x@1.2.3", false},
        {"no-at-sign.example.com", false},
        {"two@@example.com", false},
        {"x@example..com", false},
        {".x@example.com", false},
        {"x@9example.com", false},                // a label must start with a letter
        {"x@e.com", false},                       // and have two characters at least
        {"sp ace@example.com", false},
        {"player@example.com ", false},
        {"1@example.com", false},                 // one character that is not a letter
    };
    for (const Case& c : cases) EXPECT_EQ(CommonUtils::IsEmail(c.text), c.ok) << c.text;
    // The cast selects the overload taking const char*; a null pointer has to give false without
    // being read.
    EXPECT_FALSE(CommonUtils::IsEmail(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(CommonUtils::IsEmail(std::string("me@example.com")));
}

TEST(CommonUtils, IsEmailRefusesOverlongTextsQuickly) {
    // A matcher that recursed per character would overflow the stack here.
    EXPECT_FALSE(CommonUtils::IsEmail(std::string(100000, 'a') + "@example.com"));
    EXPECT_FALSE(CommonUtils::IsEmail("a@" + std::string(100000, 'b') + ".comxx"));
    // 240 letters and the 12 characters of "@example.com" make 252, so a limit on the length has
    // to lie at or above that.
    EXPECT_TRUE(CommonUtils::IsEmail(std::string(240, 'a') + "@example.com"));
}

TEST(CommonUtils, IsEmailAnswersAtOnceOnNestedRepetitions) {
    // 252 characters on which a backtracking matcher of the expression runs for minutes; the fuzz
    // corpus keeps the same input (tests/ui/corpus/fuzz_common_utils).
    EXPECT_FALSE(CommonUtils::IsEmail(kBacktrackingEmailInput));
    // Every byte value is read as one character: bytes outside ASCII match no class.
    EXPECT_FALSE(CommonUtils::IsEmail("pl\xC3\xA4yer@example.com"));
    // The length of 15 keeps the zero byte inside the string; built from the pointer alone it
    // would end after "a".
    EXPECT_FALSE(CommonUtils::IsEmail(std::string("a\0b@example.com", 15)));
}

// Form and calendar are both checked: a two-digit day, a two-digit month and a four-digit year,
// joined by hyphens with nothing around them. 2000-01-01 fails on the form, 31-04-2000 on the
// length of April.
TEST(CommonUtils, IsCorrectDateIsExactAndCalendarTrue) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"07-03-2021", true},
        {"7-3-2021", false},
        {"07-3-2021", false},
        {"31-12-1999", true},
        {"01-01-0001", true},
        {"00-01-2000", false},
        {"01-00-2000", false},
        {"01-13-2000", false},
        {"31-02-2000", false},
        {"30-04-2000", true},
        {"31-04-2000", false},
        {"29-02-2000", true},   // divisible by 400
        {"29-02-1900", false},  // by 100 only
        {"29-02-2024", true},
        {"29-02-2023", false},
        {"01-01-0000", false},
        {"01-01-20000", false},
        {"01-01-200", false},
        {"01/01/2000", false},
        {" 01-01-2000", false},
        {"01-01-2000 ", false},
        {"2000-01-01", false},
        {"+1-01-2000", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CommonUtils::IsCorrectDate(c.text), c.ok) << c.text;
    EXPECT_FALSE(CommonUtils::IsCorrectDate(static_cast<const char*>(nullptr)));
}

// The whole text has to be a number, with at most white space around it, so 12abc gives 0 and not
// 12. A value out of range gives 0 too, not the nearest limit: 2147483648 is 0 as an int32_t but
// comes through as an int64_t. Callers cannot tell a failure from a real zero.
TEST(CommonUtils, ParseIntAndLongGiveZeroOnAnyFailure) {
    struct Case {
        const char* text;
        int32_t asInt;
        int64_t asLong;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"12abc", 0, 0},
        {"1.5", 0, 0},
        {"0x10", 0, 0},
        {"42", 42, 42},
        {"-42", -42, -42},
        {"+42", 42, 42},
        {" 42 ", 42, 42},
        {"+-1", 0, 0},
        {"-", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 2147483648LL},
        {"-2147483648", INT32_MIN, -2147483648LL},
        {"9223372036854775807", 0, INT64_MAX},
        {"9223372036854775808", 0, 0},
        {"-9223372036854775808", 0, INT64_MIN},
        {"10155555555555555", 0, 10155555555555555LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonUtils::ParseInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(CommonUtils::ParseLong(c.text), c.asLong) << c.text;
    }
    EXPECT_EQ(CommonUtils::ParseInt(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(CommonUtils::ParseLong(static_cast<const char*>(nullptr)), 0);
}

TEST(CommonUtils, FriendlyShortDatetimeInEachLanguagesOrderWithTheYearOnlyWhenItIsAnother) {
    CommonUtils::DateTime early, late;
    early.Year = 2021, early.Month = 3, early.Day = 7, early.Hour = 9, early.Minute = 5;
    late.Year = 2021, late.Month = 12, late.Day = 31, late.Hour = 23, late.Minute = 59;
    struct Case {
        const char* code;
        const char* early;      // in 2021
        const char* late;
        const char* earlyThen;  // seen in 2022: the day, not the hour
    } cases[] = {
        {"en", "Mar 7, 09:05", "Dec 31, 23:59", "Mar 7, 2021"},
        {"vi", "09:05 07/03", "23:59 31/12", "07/03/2021"},
        {"ja", "3月7日 09:05", "12月31日 23:59", "2021年3月7日"},
        {"kr", "3월 7일 09:05", "12월 31일 23:59", "2021년 3월 7일"},
        {"tw", "3月7日 09:05", "12月31日 23:59", "2021年3月7日"},
        {"cn", "3月7日 09:05", "12月31日 23:59", "2021年3月7日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime(early, c.code, 2021), c.early);
        EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime(late, c.code, 2021), c.late);
        EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime(early, c.code, 2022), c.earlyThen);
    }
    // The current language and the platform clock's year (the fakes': English, 2026).
    kit::StaticStateGuard statics;
    early.Year = 2026;
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime(early), "Mar 7, 09:05");
    early.Year = 2025;
    SettingData::Language = 1;  // "vi"
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime(early), "07/03/2025");
}

// The hyphen forms want the year first and two-digit fields; the slash forms put the month first
// and allow single digits, so 03/04 is 4 March and 13/04 is refused. Fractions of a second are
// dropped, and 12 AM turns into hour 0. A failed parse is an empty optional, not a zero date.
TEST(CommonUtils, ParseDateTimeReadsTheServersForms) {
    using DT = CommonUtils::DateTime;
    // An empty offset means the text named no zone, which is not the same as Z, stored as 0.
    // Offsets are minutes east of UTC: +07:00 is 7 x 60 = 420 and -0530 is -(5 x 60 + 30) = -330.
    auto at = [](int y, int mo, int d, int h, int mi, int s, std::optional<int> off = std::nullopt) {
        DT dt;
        dt.Year = y, dt.Month = mo, dt.Day = d, dt.Hour = h, dt.Minute = mi, dt.Second = s, dt.OffsetMinutes = off;
        return dt;
    };
    struct Case {
        const char* text;
        std::optional<DT> want;
    } cases[] = {
        {"2021-03-04 09:05", at(2021, 3, 4, 9, 5, 0)},
        {"2021-03-04T09:05", at(2021, 3, 4, 9, 5, 0)},
        {"2021-03-04T09:05:30", at(2021, 3, 4, 9, 5, 30)},
        {"2021-03-04 09:05:30.1234567", at(2021, 3, 4, 9, 5, 30)},
        {"2021-03-04T09:05:30Z", at(2021, 3, 4, 9, 5, 30, 0)},
        {"2021-03-04T09:05:30+07:00", at(2021, 3, 4, 9, 5, 30, 420)},
        {"2021-03-04T09:05:30-0530", at(2021, 3, 4, 9, 5, 30, -330)},
        {"2021-03-04T09:05+07", at(2021, 3, 4, 9, 5, 0, 420)},
        {"2021-03-04", at(2021, 3, 4, 0, 0, 0)},
        {" 2021-03-04 09:05 ", at(2021, 3, 4, 9, 5, 0)},
        {"03/04/2021 09:05:30", at(2021, 3, 4, 9, 5, 30)},
        {"3/4/2021 9:05:30", at(2021, 3, 4, 9, 5, 30)},
        {"3/4/2021 9:05:30 PM", at(2021, 3, 4, 21, 5, 30)},
        {"3/4/2021 12:05:00 AM", at(2021, 3, 4, 0, 5, 0)},
        {"3/4/2021", at(2021, 3, 4, 0, 0, 0)},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2021-02-30 09:05", std::nullopt},
        {"2021-03-04 24:00", std::nullopt},
        {"2021-03-04 09:60", std::nullopt},
        {"2021-03-04 9:05", std::nullopt},
        {"2021-03-04T09:05:30+25:00", std::nullopt},
        {"2021-03-04 09:05 junk", std::nullopt},
        {"13/04/2021 09:05:30", std::nullopt},
        {"3/4/2021 13:05:00 PM", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CommonUtils::ParseDateTime(c.text), c.want) << c.text;
}

TEST(CommonUtils, ServerDateTextsShowInLocalTime) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    kit::StaticStateGuard statics;
    SettingData::Language = 1;  // "vi": the day before the month
    FakeClock clock;  // 2026: the dates below show their year, not their hour
    Platform::Install(&clock);
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("2021-03-04 09:05"), "04/03/2021");
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("2021-03-04T09:05:00Z"), "04/03/2021");
    // Seven hours east of UTC, shortly after midnight: the day before in UTC.
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("2021-03-01T01:30:00+07:00"), "28/02/2021");
    setenv("TZ", "<+07>-7", 1);
    tzset();
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("2021-12-31T20:00:00Z"), "01/01/2022");
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("2021-12-31 20:00"), "31/12/2021");  // no zone: as written
    // What does not parse is shown as received.
    EXPECT_EQ(CommonUtils::GetFriendlyShortDatetime("soon"), "soon");
    if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(CommonUtils, DateTimeFromClockTicks) {
    FakeClock clock;  // 2026-01-01 00:00
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(clock.NowTicks()), (CommonUtils::DateTime{2026, 1, 1, 0, 0, 0, {}}));
    // 59 days are the 31 of January and the 28 of February 2026, so the clock lands on 1 March at
    // 09:05:07.
    clock.AdvanceSeconds(59 * 86400 + 9 * 3600 + 5 * 60 + 7);
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(clock.NowTicks()), (CommonUtils::DateTime{2026, 3, 1, 9, 5, 7, {}}));
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(0), (CommonUtils::DateTime{1, 1, 1, 0, 0, 0, {}}));
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(-5), (CommonUtils::DateTime{1, 1, 1, 0, 0, 0, {}}));
    // The last second of 2024-02-29 and the first of the next day.
    const int64_t leapDayEnd = 638'448'479'990'000'000;
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(leapDayEnd), (CommonUtils::DateTime{2024, 2, 29, 23, 59, 59, {}}));
    // Ten million ticks are one second, the step from 23:59:59 to midnight.
    EXPECT_EQ(CommonUtils::DateTime::FromTicks(leapDayEnd + 10'000'000), (CommonUtils::DateTime{2024, 3, 1, 0, 0, 0, {}}));
}

TEST(CommonUtils, DeviceIdComesFromThePlatform) {
    kit::StaticStateGuard statics;
    FakeDeviceId id;
    id.id = "device-42";
    Platform::Install(&id);
    EXPECT_EQ(CommonUtils::GetDeviceId(), "device-42");
}

}  // namespace
