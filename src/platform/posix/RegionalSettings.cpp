#include "platform/RegionalSettings.h"
#include "platform/posix/TimeLocale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace yoklama::platform {
namespace posix {

std::string expandTimeFormat(std::string_view format) {
    std::string out;
    out.reserve(format.size() + 8);
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == 'E' || format[j] == 'O')
            ++j;
        if (j >= format.size()) {
            out += format.substr(i);
            break;
        }
        switch (format[j]) {
        case 'T':
            out += "%H:%M:%S";
            break;
        case 'R':
            out += "%H:%M";
            break;
        case 'r':
            out += "%I:%M:%S %p";
            break;
        case 'D':
            out += "%m/%d/%y";
            break;
        case 'F':
            out += "%Y-%m-%d";
            break;
        default:
            out += '%';
            out += format[j];
        }
        i = j;
    }
    return out;
}

std::string separatorOf(std::string_view format, std::string_view fallback) {
    const std::string f = expandTimeFormat(format);
    // Positions just after the first conversion and at the start of the second;
    // "%%" is a literal per cent sign, not a conversion.
    std::string text;
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '%' && i + 1 < f.size()) {
            if (f[++i] != '%') {
                if (++conversions == 2)
                    break;
                continue;
            }
            c = '%'; // "%%"
        }
        if (conversions == 1)
            text += c;
    }
    if (conversions < 2 || text.empty())
        return std::string(fallback);
    return text;
}

} // namespace posix

namespace {

class LocaleSettings final : public RegionalSettings {
public:
    LocaleSettings() {
        m_locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (m_locale == static_cast<locale_t>(nullptr))
            m_locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
        m_dateFormat = nl_langinfo_l(D_FMT, m_locale);
        m_timeFormat = nl_langinfo_l(T_FMT, m_locale);
        m_dateSeparator = posix::separatorOf(m_dateFormat, "/");
        m_timeSeparator = posix::separatorOf(m_timeFormat, ":");
    }
    ~LocaleSettings() override {
        if (m_locale != static_cast<locale_t>(nullptr))
            freelocale(m_locale);
    }
    LocaleSettings(const LocaleSettings&) = delete;
    LocaleSettings& operator=(const LocaleSettings&) = delete;

    std::string dateSeparator() const override { return m_dateSeparator; }
    std::string timeSeparator() const override { return m_timeSeparator; }
    std::string shortDate(const std::tm& t) const override { return format(m_dateFormat, t); }
    std::string longTime(const std::tm& t) const override { return format(m_timeFormat, t); }

private:
    std::string format(const std::string& pattern, const std::tm& t) const {
        if (pattern.empty())
            return {};
        char buf[256];
        const std::size_t n = strftime_l(buf, sizeof buf, pattern.c_str(), &t, m_locale);
        return std::string(buf, n);
    }

    locale_t m_locale{};
    std::string m_dateFormat;
    std::string m_timeFormat;
    std::string m_dateSeparator;
    std::string m_timeSeparator;
};

} // namespace

std::unique_ptr<RegionalSettings> makeRegionalSettings() {
    return std::make_unique<LocaleSettings>();
}

} // namespace yoklama::platform
