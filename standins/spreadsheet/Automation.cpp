// The "Excel.Application" automation stand-in: an application whose workbooks
// collection opens a file read-only and hands out its worksheets' cells. Only
// stored values are read; nothing of a workbook runs.
#include "Book.h"
#include "Server.h"

#include "platform/Dispatch.h"
#include "platform/Errors.h"

#include <cstring>
#include <functional>
#include <new>
#include <strings.h>
#include <vector>

namespace standins::sheet {
namespace {

using yoklama::DispatchError;
using yoklama::platform::AutomationObject;
using yoklama::platform::InvokeKind;
using yoklama::platform::OleDate;
using yoklama::platform::OleVariant;
using yoklama::platform::VariantBool;

std::string textArgument(const OleVariant& v, const char* member) {
    const OleVariant* arg = &v;
    if (auto r = v.get<OleVariant*>())
        arg = *r;
    if (auto s = arg->get<std::string>())
        return *s;
    throw DispatchError(std::string(member) + ": bağımsız değişken bir metin olmalı");
}
OleVariant textResult(const std::string& utf8) {
    return OleVariant(utf8);
}

std::int32_t integerArgument(const OleVariant& v) {
    return yoklama::platform::toInt32(v);
}

// What every object of one application shares: after "Quit" nothing answers
// and no workbook stays open.
struct Session {
    bool quit = false;
    std::vector<std::weak_ptr<Book>> books;
};

using Args = std::span<OleVariant>;

// An object whose members are looked up by name without case, as automation
// does, and whose failures reach the caller as DispatchError.
class Object : public AutomationObject {
public:
    explicit Object(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    OleVariant call(std::string_view member, InvokeKind kind, Args args) override {
        const std::string name(member);
        if (m_session->quit)
            throw DispatchError(name + ": uygulama kapatıldı");
        for (const auto& m : m_members) {
            if (strcasecmp(m.name, name.c_str()) != 0)
                continue;
            // A property is not run as a method, nor a method read as a property.
            if ((static_cast<unsigned>(kind) & static_cast<unsigned>(m.kind)) == 0)
                throw DispatchError(name + (m.kind == InvokeKind::Method
                                                ? ": bir yöntem, özellik olarak okunamaz"
                                                : ": bir özellik, yöntem olarak çağrılamaz"));
            if (args.size() != m.arity)
                throw DispatchError(name + ": " + std::to_string(m.arity) + " bağımsız değişken beklenir, " +
                                    std::to_string(args.size()) + " verildi");
            try {
                return m.run(args);
            } catch (const DispatchError&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw DispatchError(name + ": bellek yetmedi");
            } catch (const std::exception& e) {
                throw DispatchError(e.what());
            }
        }
        throw DispatchError("Bilinmeyen ad: " + name);
    }

protected:
    void method(const char* name, std::size_t arity, std::function<OleVariant(Args)> run) {
        m_members.push_back({name, InvokeKind::Method, arity, std::move(run)});
    }
    void property(const char* name, std::size_t arity, std::function<OleVariant(Args)> run) {
        m_members.push_back({name, InvokeKind::PropertyGet, arity, std::move(run)});
    }
    const std::shared_ptr<Session>& session() const { return m_session; }

private:
    struct Member {
        const char* name;
        InvokeKind kind;
        std::size_t arity;
        std::function<OleVariant(Args)> run;
    };
    std::shared_ptr<Session> m_session;
    std::vector<Member> m_members;
};

OleVariant valueOf(const Cell& cell) {
    if (auto d = std::get_if<double>(&cell))
        return OleVariant(*d);
    if (auto s = std::get_if<std::string>(&cell))
        return textResult(*s);
    if (auto b = std::get_if<bool>(&cell))
        return OleVariant(VariantBool{static_cast<std::int16_t>(*b ? -1 : 0)});
    if (auto d = std::get_if<DateTime>(&cell))
        return OleVariant(OleDate{d->days});
    if (auto e = std::get_if<ErrorValue>(&cell))
        throw DispatchError("hücrede hata değeri var: " + e->text);
    if (auto u = std::get_if<Unreadable>(&cell))
        throw DispatchError(u->why);
    return OleVariant();
}

class Rows final : public Object {
public:
    Rows(std::shared_ptr<Session> s, std::int32_t count) : Object(std::move(s)) {
        property("Count", 0, [count](Args) { return OleVariant(count); });
    }
};

// The used range runs from the first row and column that hold a cell to the
// last ones, as the application's own: "Row" and "Column" are its first row
// and column, and a sheet whose first rows are empty has fewer rows in it
// than the number of its last row. An empty sheet's used range is the one
// cell A1.
class UsedRange final : public Object {
public:
    UsedRange(std::shared_ptr<Session> s, const Sheet& sheet) : Object(std::move(s)) {
        const bool empty = sheet.firstRow() == 0;
        const std::int32_t row = empty ? 1 : sheet.firstRow();
        const std::int32_t column = empty ? 1 : sheet.firstColumn();
        const std::int32_t rows = empty ? 1 : sheet.lastRow() - row + 1;
        const std::int32_t columns = empty ? 1 : sheet.lastColumn() - column + 1;
        property("Row", 0, [row](Args) { return OleVariant(row); });
        property("Column", 0, [column](Args) { return OleVariant(column); });
        property("Rows", 0, [this, rows](Args) {
            return OleVariant(std::shared_ptr<AutomationObject>(std::make_shared<Rows>(session(), rows)));
        });
        property("Columns", 0, [this, columns](Args) {
            return OleVariant(std::shared_ptr<AutomationObject>(std::make_shared<Rows>(session(), columns)));
        });
    }
};

class Worksheet final : public Object {
public:
    Worksheet(std::shared_ptr<Session> s, std::shared_ptr<const Book> book, int index)
        : Object(std::move(s)), m_book(std::move(book)), m_sheet(m_book->sheet(index)) {
        property("Name", 0, [this](Args) { return textResult(m_sheet.name()); });
        property("UsedRange", 0, [this](Args) {
            return OleVariant(
                std::shared_ptr<AutomationObject>(std::make_shared<UsedRange>(session(), m_sheet)));
        });
        property("Cells", 2, [this](Args a) {
            const std::int32_t row = integerArgument(a[0]);
            const std::int32_t column = integerArgument(a[1]);
            if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
                throw DispatchError("Cells: hücre adresi sayfanın dışında (" + std::to_string(row) + ", " +
                                    std::to_string(column) + ")");
            return valueOf(m_sheet.cell(row, column));
        });
    }

private:
    std::shared_ptr<const Book> m_book; // keeps m_sheet alive
    const Sheet& m_sheet;
};

class Workbook final : public Object {
public:
    Workbook(std::shared_ptr<Session> s, std::shared_ptr<const Book> book)
        : Object(std::move(s)), m_book(std::move(book)) {
        property("Worksheets", 1, [this](Args a) {
            const std::int32_t n = integerArgument(a[0]);
            if (n < 1 || n > m_book->sheetCount())
                throw DispatchError("Worksheets: " + std::to_string(n) + ". çalışma sayfası yok");
            return OleVariant(
                std::shared_ptr<AutomationObject>(std::make_shared<Worksheet>(session(), m_book, n - 1)));
        });
    }

private:
    std::shared_ptr<const Book> m_book;
};

class Workbooks final : public Object {
public:
    explicit Workbooks(std::shared_ptr<Session> s) : Object(std::move(s)) {
        // The path is only a file to read: the book is opened read-only, in a
        // process of its own, and none of its content is run.
        method("Open", 1, [this](Args a) {
            const std::string path = textArgument(a[0], "Open");
            std::shared_ptr<Book> book;
            try {
                book = openBookInServer(std::filesystem::path(path));
            } catch (const BookError& e) {
                throw DispatchError(e.what());
            }
            session()->books.push_back(book);
            return OleVariant(std::shared_ptr<AutomationObject>(std::make_shared<Workbook>(session(), book)));
        });
    }
};

class Application final : public Object {
public:
    Application() : Object(std::make_shared<Session>()) {
        property("Workbooks", 0, [this](Args) {
            return OleVariant(std::shared_ptr<AutomationObject>(std::make_shared<Workbooks>(session())));
        });
        method("Quit", 0, [this](Args) {
            session()->quit = true;
            for (const auto& b : session()->books) {
                if (const auto book = b.lock())
                    book->close();
            }
            session()->books.clear();
            return OleVariant();
        });
    }
};

} // namespace
} // namespace standins::sheet

// The library's registration entry: a fresh application for its ProgID, or null.
extern "C" __attribute__((visibility("default"))) yoklama::platform::AutomationObject*
YoklamaCreateAutomation(const char* progId) {
    if (strcasecmp(progId, "Excel.Application") == 0)
        return new standins::sheet::Application;
    return nullptr;
}
