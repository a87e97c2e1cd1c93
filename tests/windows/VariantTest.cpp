// The conversions between the system's values and VARIANTs, without a server:
// what goes out for each kind, what comes back, and the arguments of a call.
#include "platform/win/Variant.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace yoklama::platform::win {
namespace {

// The value of the kind a test expects, or a failure (and the kind's default)
// when it came as another kind.
template <class T> T as(const OleVariant& v) {
    if (const T* p = v.get<T>())
        return *p;
    ADD_FAILURE() << "a value of another kind (index " << v.value().index() << ")";
    return T{};
}

// A VARIANT cleared when the test is done with it.
struct Owned {
    VARIANT v;
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
};

TEST(VariantTest, EachKindGoesOutAsItsVariantAndComesBackTheSame) {
    {
        Owned o;
        toVariant(OleVariant(std::int32_t{-70000}), o.v);
        EXPECT_EQ(o.v.vt, VT_I4);
        EXPECT_EQ(o.v.lVal, -70000);
        EXPECT_EQ(as<std::int32_t>(fromVariant(o.v)), -70000);
    }
    for (const VariantBool b : {VariantTrue, VariantFalse, VariantBool{5}}) {
        Owned o;
        toVariant(OleVariant(b), o.v);
        EXPECT_EQ(o.v.vt, VT_BOOL);
        // Automation's true is all bits set, whatever non-zero value it came as.
        EXPECT_EQ(o.v.boolVal, b ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(static_cast<bool>(as<VariantBool>(fromVariant(o.v))), static_cast<bool>(b));
    }
    {
        Owned o;
        toVariant(OleVariant(std::string("Iğdır, Şile")), o.v);
        ASSERT_EQ(o.v.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(o.v.bstrVal, SysStringLen(o.v.bstrVal)), L"Iğdır, Şile");
        EXPECT_EQ(as<std::string>(fromVariant(o.v)), "Iğdır, Şile");
    }
    {
        Owned o;
        toVariant(OleVariant(OleDate{45000.75}), o.v);
        EXPECT_EQ(o.v.vt, VT_DATE);
        EXPECT_EQ(as<OleDate>(fromVariant(o.v)).days, 45000.75);
    }
    {
        Owned o;
        toVariant(OleVariant(2.5), o.v);
        EXPECT_EQ(o.v.vt, VT_R8);
        EXPECT_EQ(as<double>(fromVariant(o.v)), 2.5);
    }
    {
        Owned o;
        toVariant(OleVariant(), o.v);
        EXPECT_EQ(o.v.vt, VT_EMPTY);
        EXPECT_TRUE(fromVariant(o.v).isEmpty());
    }
}

TEST(VariantTest, ArraysKeepTheirLowerBound) {
    for (const int lower : {0, 1, -3}) {
        SCOPED_TRACE(lower);
        VariantArray a;
        a.lowerBound = lower;
        for (std::int32_t v : {7, -8, 9})
            a.items.emplace_back(v);
        Owned o;
        toVariant(OleVariant(a), o.v);
        ASSERT_EQ(o.v.vt, VT_ARRAY | VT_I4);
        LONG lb = 99, ub = 99;
        SafeArrayGetLBound(o.v.parray, 1, &lb);
        SafeArrayGetUBound(o.v.parray, 1, &ub);
        EXPECT_EQ(lb, lower);
        EXPECT_EQ(ub, lower + 2);
        LONG index = lower + 1, item = 0;
        SafeArrayGetElement(o.v.parray, &index, &item);
        EXPECT_EQ(item, -8);

        const OleVariant back = fromVariant(o.v);
        const auto* b = back.get<VariantArray>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->lowerBound, lower);
        ASSERT_EQ(b->items.size(), 3u);
        EXPECT_EQ(as<std::int32_t>(b->items[0]), 7);
        EXPECT_EQ(as<std::int32_t>(b->items[2]), 9);
    }
    // Mixed items go as an array of VARIANTs.
    VariantArray mixed;
    mixed.items = {OleVariant(std::int32_t{1}), OleVariant(std::string("iki"))};
    Owned o;
    toVariant(OleVariant(mixed), o.v);
    EXPECT_EQ(o.v.vt, VT_ARRAY | VT_VARIANT);
    const OleVariant back = fromVariant(o.v);
    EXPECT_EQ(as<std::string>(as<VariantArray>(back).items.at(1)), "iki");
}

TEST(VariantTest, SmallIntegersAndReferencesComeBackAsValues) {
    VARIANT small;
    VariantInit(&small);
    small.vt = VT_I2;
    small.iVal = -12;
    EXPECT_EQ(as<std::int32_t>(fromVariant(small)), -12);

    LONG target = 33;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    EXPECT_EQ(as<std::int32_t>(fromVariant(ref)), 33);

    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_NULL;
    EXPECT_THROW(fromVariant(unknown), DispatchError);
}

TEST(VariantTest, ArgumentsGoLastFirstAndReferencesAreWrittenBack) {
    std::int32_t count = 5;
    OleVariant slot(std::string("önce"));
    OleVariant args[] = {OleVariant(std::int32_t{1}), OleVariant(&count), OleVariant(&slot)};
    CallArguments call(args);
    DISPPARAMS* p = call.params();
    ASSERT_EQ(p->cArgs, 3u);
    EXPECT_EQ(p->rgvarg[2].vt, VT_I4);
    EXPECT_EQ(p->rgvarg[2].lVal, 1);
    ASSERT_EQ(p->rgvarg[1].vt, VT_BYREF | VT_I4);
    EXPECT_EQ(*p->rgvarg[1].plVal, 5);
    ASSERT_EQ(p->rgvarg[0].vt, VT_BYREF | VT_VARIANT);
    ASSERT_EQ(p->rgvarg[0].pvarVal->vt, VT_BSTR);

    // What a callee does with them.
    *p->rgvarg[1].plVal = 42;
    VariantClear(p->rgvarg[0].pvarVal);
    p->rgvarg[0].pvarVal->vt = VT_R8;
    p->rgvarg[0].pvarVal->dblVal = 0.5;

    EXPECT_EQ(count, 5); // the caller's values change only with the write-back
    call.writeBack();
    EXPECT_EQ(count, 42);
    EXPECT_EQ(as<double>(slot), 0.5);
}

} // namespace
} // namespace yoklama::platform::win
