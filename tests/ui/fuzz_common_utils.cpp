// The texts CommonUtils reads come from the server and from form fields: none may crash it,
// and what parses must be a real date and time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/common_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CommonUtils::IsEmail(text);
    CommonUtils::IsCorrectDate(text);
    CommonUtils::ParseInt(text);
    CommonUtils::ParseLong(text);
    if (auto dt = CommonUtils::ParseDateTime(text)) {
        if (dt->Month < 1 || dt->Month > 12 || dt->Day < 1 || dt->Day > 31 || dt->Hour > 23 || dt->Minute > 59 ||
            dt->Second > 59)
            __builtin_trap();
        // This year's in Vietnamese is "HH:mm dd/MM"; every language writes something, with the
        // year when it is another one.
        if (CommonUtils::GetFriendlyShortDatetime(*dt, "vi", dt->Year).size() != 11) __builtin_trap();
        const std::string year = std::to_string(dt->Year);
        for (const char* code : {"en", "vi", "ja", "kr", "tw", "cn"}) {
            if (CommonUtils::GetFriendlyShortDatetime(*dt, code, dt->Year).empty()) __builtin_trap();
            if (CommonUtils::GetFriendlyShortDatetime(*dt, code, dt->Year + 1).find(year) == std::string::npos)
                __builtin_trap();
        }
    }
    CommonUtils::GetFriendlyShortDatetime(text);
    return 0;
}
