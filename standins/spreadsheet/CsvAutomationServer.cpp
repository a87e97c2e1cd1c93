// The spreadsheet application's stand-in for the Windows tests: an in-process
// COM server registered under the ProgID "Excel.Application" (with a class
// identifier of its own), whose objects are reached late-bound by member name
// (GetIDsOfNames, then Invoke as a method or a property read), the way the
// conversion reaches a real spreadsheet application. It serves the object
// model of the POSIX stand-in (Automation.cpp) for comma-separated text only:
// any file opened is read as UTF-8 text, one sheet named after the file, a
// field that reads as a number is a number and any other one text. The
// workbook readers of the POSIX stand-in are not built for Windows.
#include "com/ServerModule.h"
#include "platform/Errors.h"
#include "platform/OleVariant.h"
#include "platform/win/Variant.h"
#include "platform/win/WinText.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include <olectl.h>

namespace standins::sheet {
namespace {

using yoklama::DispatchError;
using yoklama::platform::OleVariant;
namespace win = yoklama::platform::win;

constexpr const wchar_t* ClassId = L"{10561393-62FB-4D02-BECA-73748A290D51}";
constexpr const wchar_t* ProgId = L"Excel.Application";

// Rows and columns count from 1, as the automation interface does.
constexpr std::int32_t MaxRows = 1'048'576;
constexpr std::int32_t MaxColumns = 16'384;
constexpr std::uint64_t MaxFileBytes = 256ull << 20;

// One sheet of text: cells by row and column from 1; the used range from the
// first row and column that hold a cell to the last ones, 0 for none.
struct Sheet {
    std::string name;
    std::vector<std::vector<OleVariant>> rows;
    std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;

    OleVariant cell(std::int32_t row, std::int32_t column) const {
        const auto r = static_cast<std::size_t>(row - 1);
        const auto c = static_cast<std::size_t>(column - 1);
        return r < rows.size() && c < rows[r].size() ? rows[r][c] : OleVariant();
    }
};

// A field as the spreadsheet's own text import takes it: a number when the
// whole field reads as one, text otherwise, nothing when empty.
OleVariant fieldValue(std::string&& field) {
    if (field.empty())
        return {};
    const char first = field.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '.') {
        double number = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
        if (error == std::errc() && end == field.data() + field.size())
            return OleVariant(number);
    }
    return OleVariant(std::move(field));
}

// Comma-separated text: fields in double quotes may hold commas, line ends and
// doubled quotes; rows end at CR LF, LF or CR.
Sheet readCsv(std::string_view text, std::string name) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Sheet sheet;
    sheet.name = std::move(name);
    std::vector<OleVariant> row;
    std::string field;
    bool quoted = false;   // the field began with a quote
    bool inQuotes = false; // inside that quote
    std::size_t line = 1;
    const auto endField = [&] {
        if (row.size() >= static_cast<std::size_t>(MaxColumns))
            throw DispatchError(std::to_string(sheet.rows.size() + 1) + ". satırda çok fazla sütun (en çok " +
                                std::to_string(MaxColumns) + ")");
        row.push_back(fieldValue(std::move(field)));
        field.clear();
        quoted = false;
    };
    const auto endRow = [&] {
        endField();
        if (sheet.rows.size() >= static_cast<std::size_t>(MaxRows))
            throw DispatchError("çok fazla satır (en çok " + std::to_string(MaxRows) + ")");
        sheet.rows.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0')
            throw DispatchError(std::to_string(line) +
                                ". satırda NUL karakteri var: bir metin dosyası değil");
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
        if (inQuotes) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                inQuotes = false;
        } else if (c == '"' && field.empty() && !quoted) {
            quoted = inQuotes = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            // The line feed of a CR LF is passed over here: it ends the line
            // the counting above left to it.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                ++line;
            }
            endRow();
        } else {
            field += c;
        }
    }
    if (!row.empty() || !field.empty() || quoted)
        endRow();

    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            if (sheet.rows[r][c].isEmpty())
                continue;
            const auto row1 = static_cast<std::int32_t>(r + 1);
            const auto column1 = static_cast<std::int32_t>(c + 1);
            if (sheet.firstRow == 0)
                sheet.firstRow = row1;
            sheet.lastRow = row1;
            if (sheet.firstColumn == 0 || column1 < sheet.firstColumn)
                sheet.firstColumn = column1;
            if (column1 > sheet.lastColumn)
                sheet.lastColumn = column1;
        }
    }
    return sheet;
}

// The file's bytes; DispatchError with the reason the operator reads.
std::string readFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw DispatchError("dosya bulunamadı");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw DispatchError("bir dosya değil");
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw DispatchError("dosya okunamadı: " + win::systemMessage(GetLastError()));
    std::string bytes;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && static_cast<std::uint64_t>(size.QuadPart) > MaxFileBytes) {
        CloseHandle(file);
        throw DispatchError("dosya çok büyük (en çok " + std::to_string(MaxFileBytes) + " bayt)");
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0 &&
              got == bytes.size());
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok)
        throw DispatchError("dosya okunamadı: " + win::systemMessage(error));
    return bytes;
}

// The one locale the objects answer in. The application's member names and
// its reading of arguments are US English; asked in another locale (the
// user's default, under a regional setting it has no language for) it fails
// with the type library's error, 0x80028018 "Old format or invalid type
// library", the answer reported from the field, rather than
// DISP_E_UNKNOWNLCID, which the automation interface documents but the
// application does not give. A caller that passes its user's locale meets it
// on a Turkish Windows as on an English one.
constexpr LCID OwnLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
static_assert(OwnLocale == 1033);

// What every object of one application shares: after "Quit" nothing answers.
struct Session {
    bool quit = false;
};

// An object whose members are looked up by name without case, each invoked
// only as what it is (a method, or a property read) with its number of
// arguments. A member's failure is the call's exception, with its text.
class Object : public com::DispatchBase {
public:
    using Args = std::span<const OleVariant>;
    using Run = std::function<void(Args, VARIANT&)>;

    explicit Object(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        if (ids == nullptr || (count > 0 && names == nullptr))
            return E_POINTER;
        if (locale != OwnLocale)
            return TYPE_E_INVDATAREAD;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            // The names after the first would be named arguments; there are none.
            for (std::size_t m = 0; i == 0 && m < m_members.size(); ++m) {
                if (CompareStringOrdinal(names[0], -1, m_members[m].name, -1, TRUE) == CSTR_EQUAL)
                    ids[0] = static_cast<DISPID>(m + 1);
            }
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* argError) override {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (locale != OwnLocale)
            return TYPE_E_INVDATAREAD;
        if (id < 1 || static_cast<std::size_t>(id) > m_members.size())
            return DISP_E_MEMBERNOTFOUND;
        const Member& m = m_members[static_cast<std::size_t>(id - 1)];
        if ((flags & (m.isMethod ? DISPATCH_METHOD : DISPATCH_PROPERTYGET)) == 0)
            return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none{};
        if (params == nullptr)
            params = &none;
        if (params->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        if (params->cArgs != m.arity)
            return DISP_E_BADPARAMCOUNT;
        const std::string name = win::utf8(m.name);
        try {
            std::vector<OleVariant> args(params->cArgs);
            for (UINT i = 0; i < params->cArgs; ++i) {
                // Automation passes the last argument first.
                try {
                    args[i] = win::fromVariant(params->rgvarg[params->cArgs - 1 - i]);
                } catch (const DispatchError&) {
                    if (argError != nullptr)
                        *argError = params->cArgs - 1 - i;
                    return DISP_E_TYPEMISMATCH;
                }
            }
            if (m_session->quit)
                throw DispatchError(name + ": uygulama kapatıldı");
            VARIANT value;
            VariantInit(&value);
            m.run(args, value);
            if (result != nullptr)
                *result = value;
            else
                VariantClear(&value);
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            return com::exception(info, ProgId, e.what());
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

protected:
    void method(const wchar_t* name, UINT arity, Run run) {
        m_members.push_back({name, true, arity, std::move(run)});
    }
    void property(const wchar_t* name, UINT arity, Run run) {
        m_members.push_back({name, false, arity, std::move(run)});
    }
    const std::shared_ptr<Session>& session() const { return m_session; }

    // A result that is a new object, its one reference handed over.
    static void object(VARIANT& out, IDispatch* made) {
        out.vt = VT_DISPATCH;
        out.pdispVal = made;
    }

private:
    struct Member {
        const wchar_t* name;
        bool isMethod;
        UINT arity;
        Run run;
    };
    std::shared_ptr<Session> m_session;
    std::vector<Member> m_members;
};

std::int32_t integerArgument(const OleVariant& v) {
    return yoklama::platform::toInt32(v);
}

class Rows final : public Object {
public:
    Rows(std::shared_ptr<Session> s, std::int32_t count) : Object(std::move(s)) {
        property(L"Count", 0, [count](Args, VARIANT& out) { win::toVariant(OleVariant(count), out); });
    }
};

// The used range as the application's own: "Row" and "Column" are its first
// row and column; an empty sheet's used range is the one cell A1.
class UsedRange final : public Object {
public:
    UsedRange(std::shared_ptr<Session> s, const Sheet& sheet) : Object(std::move(s)) {
        const bool empty = sheet.firstRow == 0;
        const std::int32_t row = empty ? 1 : sheet.firstRow;
        const std::int32_t column = empty ? 1 : sheet.firstColumn;
        const std::int32_t rows = empty ? 1 : sheet.lastRow - row + 1;
        const std::int32_t columns = empty ? 1 : sheet.lastColumn - column + 1;
        property(L"Row", 0, [row](Args, VARIANT& out) { win::toVariant(OleVariant(row), out); });
        property(L"Column", 0, [column](Args, VARIANT& out) { win::toVariant(OleVariant(column), out); });
        property(L"Rows", 0, [this, rows](Args, VARIANT& out) { object(out, new Rows(session(), rows)); });
        property(L"Columns", 0,
                 [this, columns](Args, VARIANT& out) { object(out, new Rows(session(), columns)); });
    }
};

class Worksheet final : public Object {
public:
    Worksheet(std::shared_ptr<Session> s, std::shared_ptr<const Sheet> sheet)
        : Object(std::move(s)), m_sheet(std::move(sheet)) {
        property(L"Name", 0, [this](Args, VARIANT& out) { win::toVariant(OleVariant(m_sheet->name), out); });
        property(L"UsedRange", 0,
                 [this](Args, VARIANT& out) { object(out, new UsedRange(session(), *m_sheet)); });
        property(L"Cells", 2, [this](Args a, VARIANT& out) {
            const std::int32_t row = integerArgument(a[0]);
            const std::int32_t column = integerArgument(a[1]);
            if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
                throw DispatchError("Cells: hücre adresi sayfanın dışında (" + std::to_string(row) + ", " +
                                    std::to_string(column) + ")");
            win::toVariant(m_sheet->cell(row, column), out);
        });
    }

private:
    std::shared_ptr<const Sheet> m_sheet;
};

class Workbook final : public Object {
public:
    Workbook(std::shared_ptr<Session> s, std::shared_ptr<const Sheet> sheet)
        : Object(std::move(s)), m_sheet(std::move(sheet)) {
        property(L"Worksheets", 1, [this](Args a, VARIANT& out) {
            const std::int32_t n = integerArgument(a[0]);
            if (n != 1)
                throw DispatchError("Worksheets: " + std::to_string(n) + ". çalışma sayfası yok");
            object(out, new Worksheet(session(), m_sheet));
        });
    }

private:
    std::shared_ptr<const Sheet> m_sheet;
};

class Workbooks final : public Object {
public:
    explicit Workbooks(std::shared_ptr<Session> s) : Object(std::move(s)) {
        // The path is only a file to read; nothing of it runs.
        method(L"Open", 1, [this](Args a, VARIANT& out) {
            const std::string* path = a[0].get<std::string>();
            if (path == nullptr)
                throw DispatchError("Open: bağımsız değişken bir metin olmalı");
            const std::filesystem::path file(win::wide(*path));
            auto sheet = std::make_shared<const Sheet>(
                readCsv(readFile(file.native()), win::utf8(file.stem().native())));
            object(out, new Workbook(session(), std::move(sheet)));
        });
    }
};

class Application final : public Object {
public:
    Application() : Object(std::make_shared<Session>()) {
        property(L"Workbooks", 0, [this](Args, VARIANT& out) { object(out, new Workbooks(session())); });
        method(L"Quit", 0, [this](Args, VARIANT&) { session()->quit = true; });
    }
};

IDispatch* makeApplication(const void*) {
    try {
        return new Application;
    } catch (...) {
        return nullptr;
    }
}

com::ClassFactory g_factory{makeApplication, nullptr};

const com::ServerClass ServerClasses[] = {{ClassId, L"Yoklama test spreadsheet application", ProgId}};

} // namespace
} // namespace standins::sheet

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    using namespace standins::sheet;
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    CLSID id{};
    if (FAILED(CLSIDFromString(ClassId, &id)) || !IsEqualCLSID(clsid, id))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return standins::com::canUnloadNow();
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    try {
        return standins::com::registerServer(standins::sheet::ServerClasses);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        return standins::com::unregisterServer(standins::sheet::ServerClasses);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
