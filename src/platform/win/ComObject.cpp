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

// The name and value of an argument's failure code, as Windows writes them.
std::string argumentCode(HRESULT hr) {
    const char* name = hr == DISP_E_TYPEMISMATCH    ? "DISP_E_TYPEMISMATCH"
                       : hr == DISP_E_PARAMNOTFOUND ? "DISP_E_PARAMNOTFOUND"
                       : hr == DISP_E_BADVARTYPE    ? "DISP_E_BADVARTYPE"
                                                    : "DISP_E_OVERFLOW";
    return std::string(name) + " " + hresultText(hr);
}

// The error of a failed Invoke, named after the member it called. position is
// the failed argument's place counted from 1, 0 when nobody could tell.
DispatchError callError(HRESULT hr, EXCEPINFO& info, std::size_t position, std::size_t argCount,
                        const std::string& what) {
    switch (hr) {
    case DISP_E_EXCEPTION:
        return DispatchError(exceptionText(info));
    case DISP_E_BADPARAMCOUNT:
        return DispatchError(argumentCountFailureText(what, argCount));
    case DISP_E_TYPEMISMATCH:
    case DISP_E_PARAMNOTFOUND:
    case DISP_E_BADVARTYPE:
    case DISP_E_OVERFLOW:
        return DispatchError(argumentFailureText(what, position, argumentCode(hr)));
    case DISP_E_MEMBERNOTFOUND:
        return DispatchError(what + ": bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND " + hresultText(hr));
    default:
        return DispatchError(what + ": " + systemMessage(static_cast<DWORD>(hr)) + " (" + hresultText(hr) +
                             ")");
    }
}

// The kind a type description names.
DispatchKind kindOfType(const TYPEDESC& t) {
    if (t.vt == VT_PTR && t.lptdesc != nullptr) {
        switch (t.lptdesc->vt) {
        case VT_I4:
        case VT_INT:
            return DispatchKind::IntegerRef;
        case VT_BSTR:
            return DispatchKind::TextRef;
        case VT_VARIANT:
            return DispatchKind::VariantRef;
        default:
            return DispatchKind::Other;
        }
    }
    switch (t.vt) {
    case VT_VOID:
    case VT_HRESULT:
        return DispatchKind::None;
    case VT_I4:
    case VT_INT:
        return DispatchKind::Integer;
    case VT_BOOL:
        return DispatchKind::Boolean;
    case VT_BSTR:
        return DispatchKind::Text;
    case VT_VARIANT:
        return DispatchKind::Variant;
    default:
        return DispatchKind::Other;
    }
}

std::string nameOf(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    UINT got = 0;
    if (FAILED(info->GetNames(id, &name, 1, &got)) || got == 0 || name == nullptr)
        return {};
    std::string text = utf8(std::wstring_view(name, SysStringLen(name)));
    SysFreeString(name);
    return text;
}

// A member as its function description declares it. A vtable view's
// function returns an HRESULT and hands its value out through a last
// parameter marked as the result; automation callers see that as the result.
MemberDeclaration declarationOf(ITypeInfo* info, const FUNCDESC& f) {
    MemberDeclaration m;
    m.dispId = static_cast<int>(f.memid);
    m.name = nameOf(info, f.memid);
    m.kind = f.invkind == INVOKE_PROPERTYGET ? MemberDeclaration::Kind::PropertyGet
             : (f.invkind == INVOKE_PROPERTYPUT || f.invkind == INVOKE_PROPERTYPUTREF)
                 ? MemberDeclaration::Kind::PropertyPut
                 : MemberDeclaration::Kind::Method;
    m.result = kindOfType(f.elemdescFunc.tdesc);
    SHORT count = f.cParams;
    if (count > 0 && (f.lprgelemdescParam[count - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) != 0) {
        const TYPEDESC& last = f.lprgelemdescParam[count - 1].tdesc;
        m.result =
            last.vt == VT_PTR && last.lptdesc != nullptr ? kindOfType(*last.lptdesc) : DispatchKind::Other;
        --count;
    }
    for (SHORT i = 0; i < count; ++i)
        m.params.push_back(kindOfType(f.lprgelemdescParam[i].tdesc));
    return m;
}

MemberDeclaration declarationOf(ITypeInfo* info, const VARDESC& v) {
    MemberDeclaration m;
    m.dispId = static_cast<int>(v.memid);
    m.name = nameOf(info, v.memid);
    m.kind = MemberDeclaration::Kind::PropertyGet;
    m.result = kindOfType(v.elemdescVar.tdesc);
    return m;
}

// The first argument whose kind is not the declared one, counted from 1; 0
// when every one is, or the member is not declared.
std::size_t mismatchedArgument(const std::vector<MemberDeclaration>& members, int dispId,
                               std::span<OleVariant> args) {
    for (const auto& m : members) {
        if (m.dispId != dispId || m.kind != MemberDeclaration::Kind::Method)
            continue;
        for (std::size_t i = 0; i < args.size() && i < m.params.size(); ++i) {
            if (m.params[i] != DispatchKind::Variant && m.params[i] != kindOf(args[i]))
                return i + 1;
        }
    }
    return 0;
}

std::wstring folded(std::wstring_view name) {
    std::wstring out(name);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

} // namespace

ComObject::ComObject(IDispatch* object, std::unique_ptr<Embedding> embedding)
    : m_object(object), m_embedding(std::move(embedding)) {
    m_object->AddRef();
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
        support != nullptr) {
        m_givesErrorInfo = support->InterfaceSupportsErrorInfo(IID_IDispatch) == S_OK;
        support->Release();
    }
}

ComObject::~ComObject() {
    m_embedding.reset();
    m_object->Release();
}

OleVariant ComObject::invoke(DispatchId member, std::span<OleVariant> args) {
    // A control's members are called by id the way a late-bound caller does
    // when it wants the value: as a method, or a property read when the
    // member is one.
    return invokeAs(static_cast<DISPID>(member.id), DISPATCH_METHOD | DISPATCH_PROPERTYGET, args,
                    memberText(member), LOCALE_USER_DEFAULT);
}

std::optional<std::vector<MemberDeclaration>> ComObject::declarations() {
    UINT count = 0;
    if (FAILED(m_object->GetTypeInfoCount(&count)) || count == 0)
        return std::nullopt;
    ITypeInfo* info = nullptr;
    const HRESULT hr = m_object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
    if (hr == E_NOTIMPL || hr == TYPE_E_ELEMENTNOTFOUND)
        return std::nullopt;
    if (FAILED(hr) || info == nullptr)
        throw DispatchError("Tür bilgisi okunamadı: " + systemMessage(static_cast<DWORD>(hr)) + " (" +
                            hresultText(hr) + ")");
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || attr == nullptr) {
        info->Release();
        throw DispatchError("Tür bilgisi okunamadı");
    }
    std::vector<MemberDeclaration> members;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (SUCCEEDED(info->GetFuncDesc(i, &f)) && f != nullptr) {
            // The dispatch view of a dual interface lists IUnknown's and
            // IDispatch's own functions too, restricted: no late-bound caller
            // calls them by id.
            if ((f->wFuncFlags & FUNCFLAG_FRESTRICTED) == 0)
                members.push_back(declarationOf(info, *f));
            info->ReleaseFuncDesc(f);
        }
    }
    for (UINT i = 0; i < attr->cVars; ++i) {
        VARDESC* v = nullptr;
        if (SUCCEEDED(info->GetVarDesc(i, &v)) && v != nullptr) {
            members.push_back(declarationOf(info, *v));
            info->ReleaseVarDesc(v);
        }
    }
    info->ReleaseTypeAttr(attr);
    info->Release();
    return members;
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
    // Windows names the refused argument here; Wine leaves it as it was.
    UINT argError = static_cast<UINT>(-1);
    // An error object left on the thread by anything before is not this call's.
    if (m_givesErrorInfo)
        SetErrorInfo(0, nullptr);
    const HRESULT hr =
        m_object->Invoke(id, IID_NULL, locale, flags, arguments.params(), &result, &info, &argError);
    takeFailureText();
    if (FAILED(hr)) {
        VariantClear(&result);
        // The callee counts its arguments from the last one.
        std::size_t position = argError < args.size() ? args.size() - argError : 0;
        if (position == 0 && hr == DISP_E_TYPEMISMATCH) {
            // Where the system does not say which, the declaration does.
            try {
                if (const auto members = declarations())
                    position = mismatchedArgument(*members, static_cast<int>(id), args);
            } catch (const DispatchError&) {
            }
        }
        throw callError(hr, info, position, args.size(), what);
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
