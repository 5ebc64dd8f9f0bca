#include "lang/LanguageDescription.h"

#include "platform/Blanks.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The longest decimal number at the start of text, blanks anywhere in it skipped:
// sign, digits, a point and digits, an exponent. Translators write "1031 : Deutsch" as
// freely as "1031:Deutsch", and both must give the same id.
std::string LeadingNumber(std::string_view text) {
    enum class State { Sign, Integer, Fraction, ExponentSign, Exponent };
    State state = State::Sign;
    std::string number;
    for (char c : text) {
        if (IsBlank(c)) {
            continue;
        }
        if (IsDigit(c)) {
            state = state == State::Sign           ? State::Integer
                    : state == State::ExponentSign ? State::Exponent
                                                   : state;
        } else if ((c == '+' || c == '-') &&
                   (state == State::Sign || state == State::ExponentSign)) {
            state = state == State::Sign ? State::Integer : State::Exponent;
        } else if (c == '.' && (state == State::Sign || state == State::Integer)) {
            state = State::Fraction;
        } else if ((c == 'e' || c == 'E') &&
                   (state == State::Integer || state == State::Fraction) && !number.empty() &&
                   IsDigit(number.back())) {
            state = State::ExponentSign;
        } else {
            break;
        }
        number.push_back(c);
    }
    return number;
}

// The locale id part, read leniently; 0 when it has no digits or leaves the 32-bit range.
// The program runs under the user's numeric locale, whose decimal mark may be a comma, so the
// number is read the same way in every locale, with a point.
std::int32_t ReadLocaleId(std::string_view text) {
    const std::string digits = LeadingNumber(text);
    std::string_view number = digits;
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    double parsed = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), parsed).ec != std::errc()) {
        return 0;
    }
    const double value = std::nearbyint(parsed);
    if (!std::isfinite(value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<LanguageDescription> ParseLanguageDescription(std::string_view description) {
    const std::size_t colon = description.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    LanguageDescription result;
    result.LocaleID = ReadLocaleId(description.substr(0, colon));
    const std::string_view names = TrimBlanks(description.substr(colon + 1));
    const std::size_t comma = names.find(',');
    result.Text = TrimBlanks(names.substr(0, comma));
    if (comma != std::string_view::npos) {
        result.TextShort = TrimBlanks(names.substr(comma + 1));
    }
    if (result.LocaleID == 0 || result.Text.empty()) {
        return std::nullopt;
    }
    return result;
}
