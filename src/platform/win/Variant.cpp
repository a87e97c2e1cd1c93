#include "platform/win/Variant.h"

#include "platform/Errors.h"
#include "platform/win/ComObject.h"
#include "platform/win/WinText.h"

#include <string>

namespace yoklama::platform::win {

namespace {

DispatchError unsupportedKind(VARTYPE vt) {
    return DispatchError("Desteklenmeyen değişken türü: " + std::to_string(vt));
}

// A copy of an automation object's interface for a VARIANT; only objects
// that came from COM have one.
IDispatch* dispatchOf(const std::shared_ptr<AutomationObject>& object) {
    if (!object)
        return nullptr;
    auto* com = dynamic_cast<ComObject*>(object.get());
    if (com == nullptr)
        throw DispatchError("Nesne bir otomasyon nesnesi değil");
    com->dispatch()->AddRef();
    return com->dispatch();
}

SAFEARRAY* toSafeArray(const VariantArray& a) {
    bool integers = true;
    for (const auto& item : a.items)
        integers = integers && item.holds<std::int32_t>();
    SAFEARRAYBOUND bound{static_cast<ULONG>(a.items.size()), static_cast<LONG>(a.lowerBound)};
    SAFEARRAY* array = SafeArrayCreate(integers ? VT_I4 : VT_VARIANT, 1, &bound);
    if (array == nullptr)
        throw DispatchError("Dizi oluşturulamadı: bellek yetmedi");
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        LONG index = a.lowerBound + static_cast<LONG>(i);
        HRESULT hr;
        if (integers) {
            LONG value = *a.items[i].get<std::int32_t>();
            hr = SafeArrayPutElement(array, &index, &value);
        } else {
            VARIANT item;
            VariantInit(&item);
            try {
                toVariant(a.items[i], item);
            } catch (...) {
                SafeArrayDestroy(array);
                throw;
            }
            hr = SafeArrayPutElement(array, &index, &item); // copies the item
            VariantClear(&item);
        }
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            throw DispatchError("Dizi oluşturulamadı: " + systemMessage(static_cast<DWORD>(hr)));
        }
    }
    return array;
}

VariantArray fromSafeArray(SAFEARRAY* array, VARTYPE elementType) {
    VariantArray a;
    if (array == nullptr)
        return a;
    if (SafeArrayGetDim(array) != 1)
        throw DispatchError("Çok boyutlu diziler desteklenmiyor");
    // Items are read into a VARIANT's value field, which holds eight bytes.
    if (elementType == VT_DECIMAL || elementType == VT_RECORD)
        throw unsupportedKind(static_cast<VARTYPE>(VT_ARRAY | elementType));
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    a.lowerBound = static_cast<int>(lower);
    if (upper >= lower)
        a.items.reserve(static_cast<std::size_t>(upper - lower + 1));
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT item;
        VariantInit(&item);
        HRESULT hr;
        if (elementType == VT_VARIANT) {
            hr = SafeArrayGetElement(array, &i, &item);
        } else {
            // The element is the VARIANT's value field; BSTRs and interfaces
            // are copied out, so clearing the VARIANT frees the copy.
            hr = SafeArrayGetElement(array, &i, &item.lVal);
            if (SUCCEEDED(hr))
                item.vt = elementType;
        }
        if (FAILED(hr))
            throw DispatchError("Dizi okunamadı: " + systemMessage(static_cast<DWORD>(hr)));
        try {
            a.items.push_back(fromVariant(item));
        } catch (...) {
            VariantClear(&item);
            throw;
        }
        VariantClear(&item);
    }
    return a;
}

} // namespace

void toVariant(const OleVariant& value, VARIANT& out) {
    VariantInit(&out);
    struct Visitor {
        VARIANT& out;
        void operator()(std::monostate) const { out.vt = VT_EMPTY; }
        void operator()(std::int32_t v) const {
            out.vt = VT_I4;
            out.lVal = v;
        }
        void operator()(VariantBool v) const {
            out.vt = VT_BOOL;
            out.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        }
        void operator()(const std::string& text) const {
            const std::wstring w = wide(text);
            BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
            if (b == nullptr)
                throw DispatchError("Metin için bellek yetmedi");
            out.vt = VT_BSTR;
            out.bstrVal = b;
        }
        void operator()(OleDate d) const {
            out.vt = VT_DATE;
            out.date = d.days;
        }
        void operator()(std::int32_t*) const {
            throw DispatchError("Başvuru yalnız bir çağrının bağımsız değişkeni olabilir");
        }
        void operator()(OleVariant*) const {
            throw DispatchError("Başvuru yalnız bir çağrının bağımsız değişkeni olabilir");
        }
        void operator()(std::string*) const {
            throw DispatchError("Başvuru yalnız bir çağrının bağımsız değişkeni olabilir");
        }
        void operator()(const VariantArray& a) const {
            SAFEARRAY* array = toSafeArray(a);
            VARTYPE element = VT_EMPTY;
            SafeArrayGetVartype(array, &element);
            out.vt = static_cast<VARTYPE>(VT_ARRAY | element);
            out.parray = array;
        }
        void operator()(double v) const {
            out.vt = VT_R8;
            out.dblVal = v;
        }
        void operator()(const std::shared_ptr<AutomationObject>& object) const {
            IDispatch* d = dispatchOf(object);
            out.vt = d != nullptr ? VT_DISPATCH : VT_EMPTY;
            out.pdispVal = d;
        }
    };
    std::visit(Visitor{out}, value.value());
}

OleVariant fromVariant(const VARIANT& v) {
    if ((v.vt & VT_BYREF) != 0) {
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT hr = VariantCopyInd(&copy, const_cast<VARIANT*>(&v));
        if (FAILED(hr))
            throw unsupportedKind(v.vt);
        try {
            OleVariant value = fromVariant(copy);
            VariantClear(&copy);
            return value;
        } catch (...) {
            VariantClear(&copy);
            throw;
        }
    }
    if ((v.vt & VT_ARRAY) != 0)
        return fromSafeArray(v.parray, static_cast<VARTYPE>(v.vt & VT_TYPEMASK));
    switch (v.vt) {
    case VT_EMPTY:
        return {};
    case VT_I2:
        return static_cast<std::int32_t>(v.iVal);
    case VT_I4:
        return static_cast<std::int32_t>(v.lVal);
    case VT_INT:
        return static_cast<std::int32_t>(v.intVal);
    case VT_I1:
        return static_cast<std::int32_t>(v.cVal);
    case VT_UI1:
        return static_cast<std::int32_t>(v.bVal);
    case VT_UI2:
        return static_cast<std::int32_t>(v.uiVal);
    case VT_UI4:
    case VT_UINT:
        // Beyond a 32-bit signed integer it is still the number it was.
        return v.ulVal <= 0x7fffffffu ? OleVariant(static_cast<std::int32_t>(v.ulVal))
                                      : OleVariant(static_cast<double>(v.ulVal));
    case VT_BOOL:
        return VariantBool{v.boolVal};
    case VT_BSTR:
        return utf8(std::wstring_view(v.bstrVal == nullptr ? L"" : v.bstrVal, SysStringLen(v.bstrVal)));
    case VT_DATE:
        return OleDate{v.date};
    case VT_R8:
        return v.dblVal;
    case VT_R4:
        return static_cast<double>(v.fltVal);
    case VT_CY:
    case VT_DECIMAL:
    case VT_I8:
    case VT_UI8: {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&v), 0, VT_R8)))
            throw unsupportedKind(v.vt);
        return number.dblVal;
    }
    case VT_DISPATCH:
        return v.pdispVal == nullptr ? OleVariant() : OleVariant(wrapDispatch(v.pdispVal));
    default:
        throw unsupportedKind(v.vt);
    }
}

CallArguments::CallArguments(std::span<OleVariant> args)
    : m_args(args), m_variants(new VARIANT[args.size()]), m_longs(new LONG[args.size()]()),
      m_referenced(new VARIANT[args.size()]), m_texts(new BSTR[args.size()]()) {
    const std::size_t n = args.size();
    for (std::size_t i = 0; i < n; ++i) {
        VariantInit(&m_variants[i]);
        VariantInit(&m_referenced[i]);
    }
    try {
        for (std::size_t i = 0; i < n; ++i) {
            // Automation takes the last argument first.
            VARIANT& slot = m_variants[n - 1 - i];
            if (auto* ref = args[i].get<std::int32_t*>()) {
                m_longs[i] = **ref;
                slot.vt = VT_BYREF | VT_I4;
                slot.plVal = &m_longs[i];
            } else if (auto* vref = args[i].get<OleVariant*>()) {
                toVariant(**vref, m_referenced[i]);
                slot.vt = VT_BYREF | VT_VARIANT;
                slot.pvarVal = &m_referenced[i];
            } else if (auto* tref = args[i].get<std::string*>()) {
                // A BSTR of this call's own, which the callee may replace.
                const std::wstring w = wide(**tref);
                m_texts[i] = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
                if (m_texts[i] == nullptr)
                    throw DispatchError("Metin için bellek yetmedi");
                slot.vt = VT_BYREF | VT_BSTR;
                slot.pbstrVal = &m_texts[i];
            } else {
                toVariant(args[i], slot);
            }
        }
    } catch (...) {
        for (std::size_t i = 0; i < n; ++i) {
            VariantClear(&m_variants[i]);
            VariantClear(&m_referenced[i]);
            SysFreeString(m_texts[i]);
        }
        throw;
    }
    m_params.rgvarg = m_variants.get();
    m_params.cArgs = static_cast<UINT>(n);
}

CallArguments::~CallArguments() {
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        VariantClear(&m_variants[i]); // a reference's slot frees nothing of what it points at
        VariantClear(&m_referenced[i]);
        SysFreeString(m_texts[i]); // the callee's, where it replaced ours
    }
}

void CallArguments::writeBack() {
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (auto* ref = m_args[i].get<std::int32_t*>())
            **ref = static_cast<std::int32_t>(m_longs[i]);
        else if (auto* vref = m_args[i].get<OleVariant*>())
            **vref = fromVariant(m_referenced[i]);
        else if (auto* tref = m_args[i].get<std::string*>())
            **tref =
                utf8(std::wstring_view(m_texts[i] == nullptr ? L"" : m_texts[i], SysStringLen(m_texts[i])));
    }
}

} // namespace yoklama::platform::win
