#include "platform/win/ComObject.h"

#include "platform/Errors.h"
#include "platform/win/Variant.h"
#include "platform/win/WinText.h"

#include <cstdio>
#include <cwctype>

namespace yoklama::platform::win {

namespace {

// Objects called by name (the spreadsheet application) are asked in US
// English, as script hosts ask them: under another regional setting such a
// server may not find its English member names, or read its arguments in the
// local language. The makers' controls, called by id, get the user's default.
constexpr LCID AutomationLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
static_assert(AutomationLocale == 1033);

std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return code;
}

// The text of a call's exception: the object's own description, else its
// source and the system's text of its code.
std::string exceptionText(EXCEPINFO& info) {
    if (info.pfnDeferredFillIn != nullptr)
        info.pfnDeferredFillIn(&info);
    const auto text = [](BSTR b) {
        return b == nullptr ? std::string() : utf8(std::wstring_view(b, SysStringLen(b)));
    };
    std::string description = text(info.bstrDescription);
    const std::string source = text(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
        description.pop_back();
    if (!description.empty())
        return description;
    const HRESULT code = info.scode != 0 ? info.scode : static_cast<HRESULT>(info.wCode);
    std::string what = code != 0 ? systemMessage(static_cast<DWORD>(code)) + " (" + hresultText(code) + ")"
                                 : std::string("bilinmeyen hata");
    return source.empty() ? what : source + ": " + what;
}

// The error of a failed Invoke, named after the member it called.
DispatchError callError(HRESULT hr, EXCEPINFO& info, UINT argError, std::size_t argCount,
                        const std::string& what) {
    switch (hr) {
    case DISP_E_EXCEPTION:
        return DispatchError(exceptionText(info));
    case DISP_E_BADPARAMCOUNT:
        return DispatchError(what + ": bağımsız değişken sayısı yanlış (" + std::to_string(argCount) +
                             " verildi)");
    case DISP_E_TYPEMISMATCH:
    case DISP_E_PARAMNOTFOUND:
    case DISP_E_BADVARTYPE:
    case DISP_E_OVERFLOW:
        // The callee counts its arguments from the last one.
        if (argError < argCount)
            return DispatchError(what + ": " + std::to_string(argCount - argError) +
                                 ". bağımsız değişken uygun değil (" + systemMessage(static_cast<DWORD>(hr)) +
                                 ")");
        return DispatchError(what + ": bağımsız değişken uygun değil (" +
                             systemMessage(static_cast<DWORD>(hr)) + ")");
    case DISP_E_MEMBERNOTFOUND:
        return DispatchError(what + ": bu biçimde çağrılamaz (" + hresultText(hr) + ")");
    default:
        return DispatchError(what + ": " + systemMessage(static_cast<DWORD>(hr)) + " (" + hresultText(hr) +
                             ")");
    }
}

std::wstring folded(std::wstring_view name) {
    std::wstring out(name);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

} // namespace

ComObject::ComObject(IDispatch* object) : m_object(object) {
    m_object->AddRef();
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
        support != nullptr) {
        m_givesErrorInfo = support->InterfaceSupportsErrorInfo(IID_IDispatch) == S_OK;
        support->Release();
    }
}

ComObject::~ComObject() {
    m_object->Release();
}

OleVariant ComObject::invoke(int dispId, std::span<OleVariant> args) {
    // A control's members are called by id the way a late-bound caller does
    // when it wants the value: as a method, or a property read when the
    // member is one.
    return invokeAs(static_cast<DISPID>(dispId), DISPATCH_METHOD | DISPATCH_PROPERTYGET, args,
                    "Dağıtım kimliği " + std::to_string(dispId), LOCALE_USER_DEFAULT);
}

OleVariant ComObject::call(std::string_view member, InvokeKind kind, std::span<OleVariant> args) {
    const std::string name(member);
    const std::wstring wideName = wide(member);
    const std::wstring key = folded(wideName);
    DISPID id = DISPID_UNKNOWN;
    if (auto found = m_ids.find(key); found != m_ids.end()) {
        id = found->second;
    } else {
        LPOLESTR names[] = {const_cast<LPOLESTR>(wideName.c_str())};
        const HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, AutomationLocale, &id);
        if (FAILED(hr))
            throw DispatchError("Bilinmeyen ad: " + name);
        m_ids.emplace(key, id);
    }
    // The kinds carry automation's own flag values.
    return invokeAs(id, static_cast<WORD>(kind), args, name, AutomationLocale);
}

OleVariant ComObject::invokeAs(DISPID id, WORD flags, std::span<OleVariant> args, const std::string& what,
                               LCID locale) {
    CallArguments arguments(args);
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argError = 0;
    // An error object left on the thread by anything before is not this call's.
    if (m_givesErrorInfo)
        SetErrorInfo(0, nullptr);
    const HRESULT hr =
        m_object->Invoke(id, IID_NULL, locale, flags, arguments.params(), &result, &info, &argError);
    takeFailureText();
    if (FAILED(hr)) {
        VariantClear(&result);
        throw callError(hr, info, argError, args.size(), what);
    }
    try {
        arguments.writeBack();
        OleVariant value = fromVariant(result);
        VariantClear(&result);
        return value;
    } catch (...) {
        VariantClear(&result);
        throw;
    }
}

void ComObject::takeFailureText() {
    // Only an object that says it sets the error object is asked: another
    // one's may be left by whatever it called itself.
    m_lastFailure.clear();
    if (!m_givesErrorInfo)
        return;
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) != S_OK || error == nullptr)
        return;
    BSTR description = nullptr;
    if (SUCCEEDED(error->GetDescription(&description)) && description != nullptr)
        m_lastFailure = utf8(std::wstring_view(description, SysStringLen(description)));
    SysFreeString(description);
    error->Release();
}

std::shared_ptr<AutomationObject> wrapDispatch(IDispatch* object) {
    return std::make_shared<ComObject>(object);
}

} // namespace yoklama::platform::win
