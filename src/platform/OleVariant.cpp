#include "platform/OleVariant.h"

#include "platform/Errors.h"

#include <cmath>
#include <limits>

namespace yoklama::platform {

std::int32_t toInt32(const OleVariant& v) {
    if (auto i = v.get<std::int32_t>())
        return *i;
    if (auto b = v.get<VariantBool>())
        return b->value;
    if (auto r = v.get<std::int32_t*>())
        return **r;
    if (auto r = v.get<OleVariant*>())
        return toInt32(**r);
    if (auto d = v.get<OleDate>()) {
        const double x = std::nearbyint(d->days);
        if (x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(x);
    }
    if (auto s = v.get<QString>()) {
        bool ok = false;
        const int x = s->trimmed().toInt(&ok);
        if (ok)
            return x;
        throw ConversionError(QStringLiteral("'%1' geçerli bir tamsayı değil").arg(*s).toStdString());
    }
    throw DispatchError("Değişken tamsayıya dönüştürülemiyor");
}

bool toBool(const OleVariant& v) {
    return toInt32(v) != 0;
}

} // namespace yoklama::platform
