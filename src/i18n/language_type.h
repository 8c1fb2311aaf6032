#pragma once
#include <string>

// Languages named by their codes; the enumerator's name is the code it switches to.
enum class LanguageType {
    en = 0,
    vi = 1,
    cn = 2,
    tw = 3,
    jp = 4,
};

inline std::string LanguageTypeName(LanguageType type) {
    switch (type) {
        case LanguageType::en: return "en";
        case LanguageType::vi: return "vi";
        case LanguageType::cn: return "cn";
        case LanguageType::tw: return "tw";
        case LanguageType::jp: return "jp";
    }
    return "en";
}
