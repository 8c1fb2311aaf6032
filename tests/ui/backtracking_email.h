#pragma once
// 252 printable characters on which a backtracking matcher of the e-mail expression runs for
// over a minute (its nested repetitions); the e-mail check must answer at once.
inline constexpr const char* kBacktrackingEmailInput =
    "-ii@aaAaaaaaaaLLLLLLLLLi.SSSSSSSSSSSSSSSSSSSSAaaaaaaaLLLLLLLLLi.SSSSSSSSSSSSSSSSSSSSSSSSSiiLLLLLLLLL"
    "LLLLLLLLLLLLLLLLLLLLLLLi.SSSSSSSSSSSSSSSSSSSSSSSSSiiLLLLLLLLLHSSSSSiiLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
    "Li.SSSSSSSSSSSSSSSSSSSSSSSSSiiLLLLLLLLLHLLLLLLLLLLLa";
