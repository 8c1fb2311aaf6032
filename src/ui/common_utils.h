#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RawImage;

// Small helpers shared by the screens: display formatting, form checks, tolerant parsing.
class CommonUtils {
public:
    static const char* const MatchEmailPattern;

    // A calendar date and wall-clock time; `OffsetMinutes` is set when the text named a zone.
    struct DateTime {
        int Year = 1, Month = 1, Day = 1;
        int Hour = 0, Minute = 0, Second = 0;
        std::optional<int> OffsetMinutes;

        // From the platform clock's local 100-ns ticks since 0001-01-01.
        static DateTime FromTicks(int64_t ticks);
        // The same instant in this machine's local time (unchanged when no zone was named).
        DateTime ToLocal() const;
        bool operator==(const DateTime&) const = default;
    };

    // Every number the screens show, grouped by three in the current language's own way:
    // "1,200" in English, Japanese, Korean and Chinese, "1.200" in Vietnamese.
    static std::string ToNativeCurrency(int32_t num);
    static std::string ToNativeCurrency(int32_t num, std::string_view languageCode);
    // English title key for a number of wins (translate it before showing).
    static std::string GetSubtitleByWin(int64_t win);

    static bool IsEmail(std::string_view email);
    static bool IsEmail(const char* email);
    // Exactly "dd-MM-yyyy" naming a real calendar date.
    static bool IsCorrectDate(std::string_view date);
    static bool IsCorrectDate(const char* date);

    // Decimal text, surrounding white space and a sign allowed; 0 on any failure.
    static int32_t ParseInt(std::string_view text);
    static int32_t ParseInt(const char* text);
    static int64_t ParseLong(std::string_view text);
    static int64_t ParseLong(const char* text);

    // The server's date-time texts: ISO 8601 with "T" or a space, with or without seconds,
    // fraction and zone ("Z", "+07:00", "+0700", "+07"); a bare date; "M/d/yyyy H:mm[:ss][ AM|PM]".
    static std::optional<DateTime> ParseDateTime(std::string_view text);
    // When something happened, in the language's own order: the day and the time in
    // `currentYear`, the day and the year before it: English "Mar 7, 09:05" ("Mar 7, 2020"),
    // Vietnamese "09:05 07/03" ("07/03/2020"), Japanese and Chinese "3月7日 09:05" ("2020年3月7日"),
    // Korean "3월 7일 09:05" ("2020년 3월 7일").
    static std::string GetFriendlyShortDatetime(const DateTime& dateTime, std::string_view languageCode, int currentYear);
    // The same in the current language, against the year of the platform's clock.
    static std::string GetFriendlyShortDatetime(const DateTime& dateTime);
    // A server text shown the same way (in local time when it names a zone); the text as received when it does not parse.
    static std::string GetFriendlyShortDatetime(std::string_view text);

    static std::string GetDeviceId();

    // The template avatar sprites of the controller, set when the scene is built.
    static inline std::vector<std::string> Avatars;

    // Puts the avatar's picture into `image`: the template numbered -avatar (values below 1) at
    // once, the identity provider's picture of user `avatar` when it has been fetched. Until then
    // the image keeps what it showed; only the latest request for an image is shown, and a
    // failed fetch shows the first template. An image destroyed before its picture arrives is
    // left alone.
    static void LoadAvatar(RawImage* image, int64_t avatar);
};
