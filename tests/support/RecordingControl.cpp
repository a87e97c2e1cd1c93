#include "support/RecordingControl.h"

namespace yoklama::test {

const DispatchNames& dispatchNames(std::string_view clsid) {
    static const DispatchNames m1 = {
        {51, "ConnectNetwork"},    {55, "CloseConnection"}, {22, "SetTerminalEnabled"},
        {25, "SyncTerminalClock"}, {19, "ReadStatusValue"}, {13, "StartNewRecordRead"},
        {14, "FetchNewRecord"},    {17, "StartRecordRead"}, {18, "FetchRecord"},
        {36, "ClearRecordStore"},  {47, "DoorCommand"},     {6, "DownloadEnrolData"},
        {8, "UploadEnrolData"}};
    static const DispatchNames fp = {
        {43, "ConnectNetwork"},    {44, "SelectDevice"},      {18, "SetTerminalEnabled"},
        {15, "ReadStatusValue"},   {9, "StartNewRecordRead"}, {10, "FetchNewRecord"},
        {13, "StartRecordRead"},   {14, "FetchRecord"},       {33, "ClearRecordStore"},
        {20, "SyncTerminalClock"}, {40, "DoorCommand"},       {55, "ClearAdministrators"},
        {4, "DownloadEnrolData"},  {5, "UploadEnrolData"},    {45, "CloseConnection"}};
    static const DispatchNames nideka = {{41, "CloseConnection"},    {42, "ConnectNetwork"},
                                         {40, "SelectDevice"},       {16, "SyncTerminalClock"},
                                         {12, "SetTerminalEnabled"}, {13, "ReadStatusValue"},
                                         {9, "StartNewRecordRead"},  {10, "StartRecordRead"},
                                         {27, "FetchRecord"},        {35, "ClearRecordStore"}};
    if (clsid.starts_with("{2894E36D"))
        return m1;
    if (clsid.starts_with("{5AB97943"))
        return nideka;
    return fp;
}

namespace {

std::string show(const platform::OleVariant& v) {
    if (auto i = v.get<std::int32_t>())
        return std::to_string(*i);
    if (auto s = v.get<std::string>())
        return *s;
    if (v.get<std::int32_t*>())
        return "&";
    if (auto r = v.get<std::string*>())
        return "&" + **r;
    if (auto r = v.get<platform::OleVariant*>())
        return (*r)->isEmpty() ? std::string("&v") : std::string("&").append(show(**r));
    if (v.get<platform::VariantArray>())
        return "[array]";
    return "?";
}

} // namespace

platform::OleVariant RecordingControl::invoke(platform::DispatchId member,
                                              std::span<platform::OleVariant> args) {
    const int dispId = member.id;
    const auto it = m_names.find(dispId);
    if (it == m_names.end())
        throw DispatchError("unknown dispatch id " + std::to_string(dispId));
    const std::string& name = it->second;
    std::string call = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            call += ',';
        call += show(args[i]);
    }
    call += ")";
    m_events.push_back(call);
    m_lastFailed = false;
    if (auto f = m_script.failCalls.find(call); f != m_script.failCalls.end() && f->second > 0) {
        --f->second;
        m_lastFailed = true;
        return platform::VariantFalse;
    }

    if (auto t = m_script.throws.find(name); t != m_script.throws.end())
        throw DispatchError(t->second);
    if (name == "CloseConnection")
        return {};
    const bool fetch = name == "FetchRecord" || name == "FetchNewRecord";
    if (fetch) {
        const std::size_t n = m_fetched++;
        if (n == m_script.throwOnFetch)
            throw DispatchError("okuma sırasında bağlantı koptu");
        if (n >= m_script.records.size())
            return platform::VariantFalse;
        const auto& rec = m_script.records[n];
        for (std::size_t i = 0; i < rec.size() && i + 1 < args.size(); ++i)
            **args[i + 1].get<std::int32_t*>() = rec[i];
        return platform::VariantTrue;
    }
    const auto r = m_script.results.find(name);
    const bool ok = r == m_script.results.end() || r->second;
    m_lastFailed = !ok;
    if (ok && name == "ReadStatusValue")
        **args[2].get<std::int32_t*>() = m_script.count;
    if (name == "UploadEnrolData") {
        m_script.uploaded.clear();
        if (auto* ref = args[5].get<platform::OleVariant*>(); ref != nullptr && *ref != nullptr)
            if (auto* a = (*ref)->get<platform::VariantArray>())
                for (const auto& v : a->items)
                    m_script.uploaded.push_back(platform::toInt32(v));
    }
    if (ok && name == "DownloadEnrolData") {
        platform::VariantArray a;
        for (auto v : m_script.enrol)
            a.items.emplace_back(v);
        **args[5].get<platform::OleVariant*>() = platform::OleVariant(std::move(a));
    }
    return ok ? platform::VariantTrue : platform::VariantFalse;
}

namespace {

// A control of another factory, counted while it lives.
class CountedControl : public platform::DispatchObject {
public:
    CountedControl(std::unique_ptr<platform::DispatchObject> inner, std::shared_ptr<int> live)
        : m_inner(std::move(inner)), m_live(std::move(live)) {
        ++*m_live;
    }
    ~CountedControl() override {
        m_inner.reset();
        --*m_live;
    }
    CountedControl(const CountedControl&) = delete;
    CountedControl& operator=(const CountedControl&) = delete;
    platform::OleVariant invoke(platform::DispatchId member, std::span<platform::OleVariant> args) override {
        return m_inner->invoke(member, args);
    }
    std::string lastFailureText() const override { return m_inner->lastFailureText(); }

private:
    std::unique_ptr<platform::DispatchObject> m_inner;
    std::shared_ptr<int> m_live;
};

} // namespace

std::unique_ptr<platform::DispatchObject> CountingFactory::create(std::string_view clsid) {
    return std::make_unique<CountedControl>(m_inner->create(clsid), m_live);
}

} // namespace yoklama::test
