// The spreadsheet application's test automation server as the conversion meets
// it: created by the ProgID "Excel.Application" through the program's own
// control host, its members looked up by name and invoked as methods or
// property reads, a workbook's cells served from comma-separated text.
#include "DispatchFailure.h"
#include "TempFolder.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/win/ComObject.h"
#include "platform/win/WinText.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace yoklama::platform {
namespace {

using Object = std::shared_ptr<AutomationObject>;

OleVariant call(AutomationObject& object, std::string_view member, InvokeKind kind,
                std::vector<OleVariant> args = {}) {
    return object.call(member, kind, args);
}

Object member(AutomationObject& object, std::string_view name, InvokeKind kind,
              std::vector<OleVariant> args = {}) {
    const OleVariant v = call(object, name, kind, std::move(args));
    const auto* o = v.get<Object>();
    if (o == nullptr || !*o) {
        ADD_FAILURE() << name << " gave no object";
        throw DispatchError("no object");
    }
    return *o;
}

// The first row is empty, so the used range starts at row 2; a quoted field
// keeps its commas and doubled quotes, a quoted number is still a number, and
// the rows end in CR LF, LF and CR alike.
const std::string Book = "\xEF\xBB\xBF"
                         "\r\n"
                         "Sicil,Terminal,Kişi,,,,,,Zaman\r\n"
                         "1,3,1001,,,,,,01.12.2026 08:00:00\n"
                         "2,3,\"1002\",,,,,,01.12.2026 17:30:05\r"
                         "3,4,Şükrü Öztürk,,,,,,\"virgül, ve \"\"tırnak\"\"\"\r\n";

class SpreadsheetServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBytes(file, Book);
        application = host.createAutomation("Excel.Application");
    }
    void TearDown() override {
        if (application)
            call(*application, "quit", InvokeKind::Method);
    }

    // The first sheet of the book, reached the way the conversion reaches it.
    Object openSheet(const std::filesystem::path& path) {
        const Object books = member(*application, "WorkBooks", InvokeKind::MethodOrPropertyGet);
        const Object book = member(*books, "Open", InvokeKind::Method, {OleVariant(win::pathText(path))});
        return member(*book, "worksheets", InvokeKind::PropertyGet, {OleVariant(std::int32_t{1})});
    }
    OleVariant cell(AutomationObject& sheet, std::int32_t row, std::int32_t column) {
        return call(sheet, "cells", InvokeKind::PropertyGet, {OleVariant(row), OleVariant(column)});
    }

    test::TempFolder dir;
    std::filesystem::path file = dir / L"giriş çıkış.csv";
    ControlHost host;
    Object application;
};

TEST_F(SpreadsheetServerTest, ServesTheCellsOfTheTextByMemberName) {
    const Object sheet = openSheet(file);
    const OleVariant name = call(*sheet, "Name", InvokeKind::PropertyGet);
    ASSERT_TRUE(name.holds<std::string>());
    EXPECT_EQ(*name.get<std::string>(), "giriş çıkış");

    constexpr auto either = InvokeKind::MethodOrPropertyGet;
    const Object range = member(*sheet, "UsedRange", either);
    EXPECT_EQ(toInt32(call(*range, "Row", either)), 2);
    EXPECT_EQ(toInt32(call(*range, "Column", either)), 1);
    EXPECT_EQ(toInt32(call(*member(*range, "rows", either), "count", either)), 4);
    EXPECT_EQ(toInt32(call(*member(*range, "Columns", either), "Count", either)), 9);

    const struct {
        std::int32_t row, column;
        OleVariant value;
    } cells[] = {
        {2, 3, OleVariant(std::string("Kişi"))},
        {3, 2, OleVariant(3.0)},
        {3, 3, OleVariant(1001.0)},
        {3, 9, OleVariant(std::string("01.12.2026 08:00:00"))},
        {4, 3, OleVariant(1002.0)},
        {4, 9, OleVariant(std::string("01.12.2026 17:30:05"))},
        {5, 3, OleVariant(std::string("Şükrü Öztürk"))},
        {5, 9, OleVariant(std::string("virgül, ve \"tırnak\""))},
        {1, 1, OleVariant()},
        {3, 4, OleVariant()},
        {6, 1, OleVariant()},
        {2, 40, OleVariant()},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const OleVariant v = cell(*sheet, c.row, c.column);
        EXPECT_EQ(v.value().index(), c.value.value().index());
        if (const auto* d = c.value.get<double>(); d != nullptr && v.get<double>() != nullptr) {
            EXPECT_EQ(*v.get<double>(), *d);
        }
        if (const auto* s = c.value.get<std::string>(); s != nullptr && v.get<std::string>() != nullptr) {
            EXPECT_EQ(*v.get<std::string>(), *s);
        }
    }
}

TEST_F(SpreadsheetServerTest, CallsThatDoNotFitFailWithTheirReasons) {
    const Object sheet = openSheet(file);
    EXPECT_EQ(failureOf([&] { cell(*sheet, 0, 1); }), "Cells: hücre adresi sayfanın dışında (0, 1)");
    EXPECT_EQ(failureOf([&] { call(*sheet, "Range", InvokeKind::PropertyGet); }), "Bilinmeyen ad: Range");
    // A property is no method.
    EXPECT_NE(failureOf([&] {
                  call(*sheet, "cells", InvokeKind::Method,
                       {OleVariant(std::int32_t{1}), OleVariant(std::int32_t{1})});
              }).find("cells: "),
              std::string::npos);
    EXPECT_NE(failureOf([&] {
                  call(*sheet, "cells", InvokeKind::PropertyGet, {OleVariant(std::int32_t{1})});
              }).find("cells: bağımsız değişken sayısı yanlış"),
              std::string::npos);

    const Object books = member(*application, "Workbooks", InvokeKind::PropertyGet);
    EXPECT_EQ(failureOf([&] {
                  call(*books, "Open", InvokeKind::Method, {OleVariant(win::pathText(dir / L"yok.csv"))});
              }),
              "dosya bulunamadı");
    const Object book = member(*books, "Open", InvokeKind::Method, {OleVariant(win::pathText(file))});
    EXPECT_EQ(
        failureOf([&] { call(*book, "Worksheets", InvokeKind::PropertyGet, {OleVariant(std::int32_t{2})}); }),
        "Worksheets: 2. çalışma sayfası yok");

    // After Quit nothing answers.
    call(*application, "Quit", InvokeKind::Method);
    EXPECT_EQ(failureOf([&] { cell(*sheet, 3, 2); }), "Cells: uygulama kapatıldı");
    application.reset();
}

// A NUL byte says the file is no text; the line named is where it is, whatever
// the rows end in, as the Linux stand-in names it.
TEST_F(SpreadsheetServerTest, ANulByteIsNamedAtItsLine) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\n" ? "LF" : "CR");
        test::writeBytes(file,
                         "Sicil,Terminal" + end + "1,3" + end + "2," + std::string(1, '\0') + "4" + end);
        const Object books = member(*application, "Workbooks", InvokeKind::PropertyGet);
        EXPECT_EQ(
            failureOf([&] { call(*books, "Open", InvokeKind::Method, {OleVariant(win::pathText(file))}); }),
            "3. satırda NUL karakteri var: bir metin dosyası değil");
    }
}

// The server answers in US English alone, as the application does under a
// regional setting it has no language for: a name looked up or a member
// called in any other locale is refused with the type library's error. The
// other tests, through the control host, pass only because every call the
// program makes carries 1033.
TEST_F(SpreadsheetServerTest, AnotherLocaleIsRefusedAsTheApplicationRefusesIt) {
    auto* com = dynamic_cast<win::ComObject*>(application.get());
    ASSERT_NE(com, nullptr);
    IDispatch* d = com->dispatch();
    std::wstring member = L"Workbooks";
    LPOLESTR names[] = {member.data()};
    constexpr LCID UsEnglish = 1033;
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, UsEnglish, &id), S_OK);
    const auto propertyGet = [&](LCID locale, VARIANT& result) {
        DISPPARAMS none{};
        return d->Invoke(id, IID_NULL, locale, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    };
    const LCID others[] = {
        LOCALE_USER_DEFAULT,
        LOCALE_SYSTEM_DEFAULT,
        LOCALE_NEUTRAL,
        LOCALE_INVARIANT,
        MAKELCID(MAKELANGID(LANG_TURKISH, SUBLANG_TURKISH_TURKEY), SORT_DEFAULT),
        MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), SORT_DEFAULT),
    };
    for (const LCID locale : others) {
        SCOPED_TRACE(locale);
        DISPID other = DISPID_UNKNOWN;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, locale, &other), TYPE_E_INVDATAREAD);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(propertyGet(locale, result), TYPE_E_INVDATAREAD);
        EXPECT_EQ(result.vt, VT_EMPTY);
    }
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(propertyGet(UsEnglish, result), S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    VariantClear(&result);
}

TEST_F(SpreadsheetServerTest, AnEmptyTextIsOneEmptyCell) {
    test::writeBytes(file, "");
    const Object sheet = openSheet(file);
    constexpr auto either = InvokeKind::MethodOrPropertyGet;
    const Object range = member(*sheet, "UsedRange", either);
    EXPECT_EQ(toInt32(call(*range, "Row", either)), 1);
    EXPECT_EQ(toInt32(call(*member(*range, "Rows", either), "Count", either)), 1);
    EXPECT_TRUE(cell(*sheet, 1, 1).isEmpty());
}

} // namespace
} // namespace yoklama::platform
