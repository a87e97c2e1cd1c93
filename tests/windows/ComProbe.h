#pragma once

// The test's own in-process COM server: one class, "probe", whose members
// echo, compute, write back through references, fill and read arrays, fail
// with an exception, refuse with a text in the thread's error object and hand
// out further probes. The tests call it through the control host by class
// identifier and by ProgID. A probe the class makes says that it sets the
// error object (ISupportErrorInfo for IDispatch); the ones Child hands out do
// not, though Refuse sets it there too.
namespace yoklama::test::probe {

inline constexpr const char* ClassId = "{A047BF9D-1868-4A4E-897A-C433B9E8AAF0}";
inline constexpr const wchar_t* ClassIdWide = L"{A047BF9D-1868-4A4E-897A-C433B9E8AAF0}";
inline constexpr const char* ProgId = "Yoklama.TestProbe";
inline constexpr const wchar_t* ProgIdWide = L"Yoklama.TestProbe";

// Dispatch ids. Every member but Name is a method; Name is a property read.
enum DispId : int {
    Echo = 1,       // (v) -> v, as it came
    TypeOf = 2,     // (v) -> the VARIANT kind of v, as I4
    Difference = 3, // (I4 a, I4 b) -> a - b
    Modify = 4,     // (ref I4 x, ref VARIANT v) -> TRUE; x = 2x + 1, v = text + " değişti" or 2x + 1
    FillArray = 5,  // (I4 lower, I4 count, ref VARIANT out) -> TRUE; out = I4 array, item i = 100 + i
    ArrayInfo = 6,  // (I4 array) -> "lower upper sum"
    Turkish = 7,    // () -> TurkishText
    Length = 8,     // (BSTR s) -> UTF-16 units of s
    Fail = 9,       // () -> exception with FailureText
    Child = 10,     // (BSTR name) -> a new probe of that name
    Name = 11,      // property: the probe's name ("kök" for a created one)
    Small = 12,     // () -> I2 -12
    Refuse = 13,    // (BSTR why) -> FALSE; the thread's error object says why
    Locales = 14,   // () -> "names L call M": the locales of the last name look-up and the call before
};

// Further classes of the same server, for the control host's creation steps.
// An embeddable probe is an OLE object as a control is: it notes every call a
// container makes of it (and the ambient properties its site answers) in the
// server's journal, which ProbeContainerCalls gives, as text, one entry after
// another separated by "; ". The site-first one asks for its client site
// before its initialisation (OLEMISC_SETCLIENTSITEFIRST) and is initialised
// through IPersistStreamInit; the other one after, through
// IPersistPropertyBag. Both are probes otherwise (their Name: "gömülü").
inline constexpr const char* SiteFirstClassId = "{3F8E2B61-7A4C-4D19-B0E5-91C2D7A6F384}";
inline constexpr const wchar_t* SiteFirstClassIdWide = L"{3F8E2B61-7A4C-4D19-B0E5-91C2D7A6F384}";
inline constexpr const char* SiteAfterClassId = "{C6A1D0F2-58B3-4E7A-9C14-2B7E0F6D93A5}";
inline constexpr const wchar_t* SiteAfterClassIdWide = L"{C6A1D0F2-58B3-4E7A-9C14-2B7E0F6D93A5}";
// A licensed probe refuses plain creation (CLASS_E_NOTLICENSED); its class
// factory (IClassFactory2) reports the licence held, gives a key and creates
// with it only while the current user's registry holds LicenceValue under
// LicenceKey. Its Name: "lisanslı".
inline constexpr const char* LicensedClassId = "{9B4D7E13-2C6F-4A85-B3D0-E7F15A2C8B69}";
inline constexpr const wchar_t* LicensedClassIdWide = L"{9B4D7E13-2C6F-4A85-B3D0-E7F15A2C8B69}";
inline constexpr const wchar_t* LicenceKey = L"Software\\Yoklama\\ComProbe";
inline constexpr const wchar_t* LicenceValue = L"Lisans";

// The journal of the embeddable probes (see above), exported by plain name;
// ProbeClearContainerCalls empties it.
using ContainerCallsFunction = const wchar_t* (*)();
using ClearContainerCallsFunction = void (*)();

inline constexpr const char* TurkishText = "Şişli'de ığdır: ÇÖÜĞİı";
inline constexpr const wchar_t* TurkishTextWide = L"Şişli'de ığdır: ÇÖÜĞİı";
inline constexpr const char* FailureText = "Aygıt yanıt vermedi: bağlantı koptu";
inline constexpr const wchar_t* FailureTextWide = L"Aygıt yanıt vermedi: bağlantı koptu";

} // namespace yoklama::test::probe
