/*
 * Checks whether the COM controls and libraries that the device models depend on are present and
 * match how the program uses them. checkControls walks the model registry and sends each distinct
 * component to checkControl when it has a class id, or to checkLibrary when it has none. Both
 * return a ComponentCheck; an early return leaves the verdict at its initial value and puts the
 * reason in the summary. For controls, differencesOf compares the program's methods with the
 * control's type information. Models refer to the shared results by index, and passed() sums up
 * the verdicts.
 */
#include "runs/ControlCheck.h"

#include "drivers/ModelRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/Library.h"
#include "qtpath/QtPath.h"

#include <algorithm>

namespace yoklama {

using platform::DispatchKind;
using platform::DispatchMethod;
using platform::MemberDeclaration;
using Verdict = ComponentCheck::Verdict;

// A control without type information does not fail the report, since nothing was found to be wrong
// with it. A report with no components passes as well.
bool ControlCheckReport::passed() const {
    return std::all_of(components.begin(), components.end(), [](const ComponentCheck& c) {
        return c.verdict == Verdict::Matches || c.verdict == Verdict::NotCheckable;
    });
}

namespace {

std::string kindName(DispatchKind k) {
    return std::string(platform::kindText(k));
}

// Whether an argument sent as `sent` fits a parameter declared `declared`:
// the same kind, or a by-value variant, which takes anything.
bool fits(DispatchKind sent, DispatchKind declared) {
    // The rule is one-way: a Variant sent to a parameter declared as another kind does not fit.
    return sent == declared || declared == DispatchKind::Variant;
}

// The result points into members and is valid as long as that vector is unchanged. Other members
// with the same id are passed over.
const MemberDeclaration* methodWithId(const std::vector<MemberDeclaration>& members, int dispId) {
    for (const auto& m : members) {
        if (m.dispId == dispId && m.kind == MemberDeclaration::Kind::Method)
            return &m;
    }
    return nullptr;
}

// Serves to explain a failed lookup by id; the comparison is exact, including case.
const MemberDeclaration* methodNamed(const std::vector<MemberDeclaration>& members, std::string_view name) {
    for (const auto& m : members) {
        if (m.kind == MemberDeclaration::Kind::Method && m.name == name)
            return &m;
    }
    return nullptr;
}

// What differs between how the program calls a method and how the control
// declares it; nothing when they fit.
std::vector<std::string> differencesOf(const DispatchMethod& call,
                                       const std::vector<MemberDeclaration>& members) {
    const std::string what = platform::memberText(call);
    // The id is looked up first and the name second, so a method present under another id gets a
    // message giving that id. Either way there is no declaration to compare further, and one
    // difference is returned.
    const MemberDeclaration* m = methodWithId(members, call.dispId);
    if (m == nullptr) {
        if (const MemberDeclaration* other = methodNamed(members, call.name))
            return {what + ": denetimde bu dağıtım kimliğiyle değil, " + std::to_string(other->dispId) +
                    " ile var"};
        return {what + ": denetimde böyle bir yöntem yok"};
    }
    std::vector<std::string> out;
    // A declaration without a name is not held against the control.
    if (!m->name.empty() && m->name != call.name)
        out.push_back(what + ": denetimde bu dağıtım kimliği '" + m->name + "' adında");
    const auto sent = call.args();
    // With differing counts the positions may not correspond, so the count alone is reported and
    // the kinds are not compared.
    if (sent.size() != m->params.size()) {
        out.push_back(what + ": " + std::to_string(sent.size()) +
                      " bağımsız değişken gönderiliyor, denetim " + std::to_string(m->params.size()) +
                      " bekliyor");
    } else {
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (!fits(sent[i], m->params[i]))
                out.push_back(what + ": " + std::to_string(i + 1) + ". bağımsız değişken " +
                              kindName(sent[i]) + " olarak gönderiliyor, denetim " + kindName(m->params[i]) +
                              " bekliyor");
        }
    }
    // A result the program does not read is not compared. One it reads must have exactly the
    // declared kind; the allowance for Variant in fits does not apply here.
    if (call.result != DispatchKind::None && m->result != call.result)
        out.push_back(what + ": sonuç " + kindName(call.result) + " olarak okunuyor, denetim " +
                      kindName(m->result) + " döndürüyor");
    return out;
}

ComponentCheck checkControl(platform::ControlHost& host, const ProgramComponent& c) {
    ComponentCheck r;
    r.name = std::string(c.name);
    r.clsid = std::string(c.clsid);
    const platform::ControlRegistration reg = host.registration(c.clsid);
    // Filled in before the first return, because the summaries for a wrong bitness or a missing
    // file quote it.
    r.file = pathText(reg.file);
    if (!reg.registered) {
        r.summary = reg.otherBitness.empty() ? "kayıtlı değil"
                                             : "yalnız " + reg.otherBitness + " programlar için kayıtlı (" +
                                                   r.file + "); bu program " + platform::programBitness();
        return r;
    }
    if (!reg.fileExists) {
        r.summary = "kayıtlı, ama dosyası yok: " + r.file;
        return r;
    }
    r.bitness = platform::binaryBitness(reg.file);
    // Declared outside the try so the handler can tell which step failed: a null control means
    // create threw, a non-null one means reading the declarations did.
    std::unique_ptr<platform::DispatchObject> control;
    std::optional<std::vector<MemberDeclaration>> members;
    try {
        control = host.create(c.clsid);
        members = control->declarations();
    } catch (const Error& e) {
        r.summary = std::string(control ? "tür bilgisi okunamadı: " : "oluşturulamadı: ") + e.what();
        return r;
    }
    const std::string count = std::to_string(c.methods.size());
    // No value means the control offers no type information. An empty list is different: it goes
    // on to the comparison, where every method is reported as absent.
    if (!members) {
        r.verdict = Verdict::NotCheckable;
        r.summary = "tür bilgisi vermiyor; " + count + " işlem denetlenemedi";
        return r;
    }
    for (const DispatchMethod* m : c.methods) {
        auto d = differencesOf(*m, *members);
        r.differences.insert(r.differences.end(), d.begin(), d.end());
    }
    r.verdict = r.differences.empty() ? Verdict::Matches : Verdict::Differs;
    // The count is of differences, not of methods: one method with both a wrong name and a wrong
    // result adds two.
    r.summary = r.differences.empty() ? count + " işlemin hepsi programın çağırdığı gibi"
                                      : std::to_string(r.differences.size()) + " fark (" + count + " işlem)";
    return r;
}

ComponentCheck checkLibrary(const std::filesystem::path& folder, const ProgramComponent& c) {
    ComponentCheck r;
    r.name = std::string(c.name);
    const std::filesystem::path file = folder / std::string(c.name);
    r.file = pathText(file);
    // Read from the file before loading, so that a load that fails because of bitness can be
    // explained below.
    r.bitness = platform::binaryBitness(file);
    platform::Library::Status status{};
    std::string error;
    const auto library = platform::Library::loadPath(file, &status, &error);
    // The order goes from the most specific cause to the least: file not found, wrong bitness,
    // then the loader's own error text. An unknown bitness is empty and skips the second test.
    if (status == platform::Library::Status::NotFound) {
        r.summary = "programın yanında yok: " + r.file;
        return r;
    }
    if (!r.bitness.empty() && r.bitness != platform::programBitness()) {
        r.summary = r.bitness + " bir kütüphane (" + r.file + "); bu program " + platform::programBitness();
        return r;
    }
    if (library == nullptr) {
        r.summary = "yüklenemedi: " + error;
        return r;
    }
    for (const char* name : c.exports) {
        // Lookups need the library loaded, which the local handle ensures until the function
        // returns. Every missing export is collected, not just the first.
        if (library->resolve(name) == nullptr)
            r.differences.push_back(std::string(name) + ": kütüphanede yok");
    }
    const std::string count = std::to_string(c.exports.size());
    r.verdict = r.differences.empty() ? Verdict::Matches : Verdict::Differs;
    r.summary = r.differences.empty()
                    ? count + " dışa aktarımın hepsi var"
                    : std::to_string(r.differences.size()) + " dışa aktarım eksik (" + count + " aranıyor)";
    return r;
}

} // namespace

std::optional<ControlCheckReport> checkControls(platform::ControlHost& host,
                                                const std::filesystem::path& libraryFolder,
                                                std::optional<std::string_view> model) {
    ControlCheckReport report;
    // Grows in step with report.components, so a position here is also the index of that
    // component's result.
    std::vector<const ProgramComponent*> checked;
    for (const ModelEntry& e : modelRegistry()) {
        if (model && e.model != *model)
            continue;
        ModelCheck m{std::string(e.model), {}};
        for (const ProgramComponent* c : e.components) {
            if (c == nullptr)
                continue;
            // Components are compared by address, so one shared by several models is checked once.
            // If the first model uses X and Y and the second Y and Z, their indexes are 0, 1 and
            // 1, 2, with three results in all.
            const auto at = std::find(checked.begin(), checked.end(), c);
            if (at != checked.end()) {
                m.components.push_back(static_cast<std::size_t>(at - checked.begin()));
                continue;
            }
            checked.push_back(c);
            report.components.push_back(c->clsid.empty() ? checkLibrary(libraryFolder, *c)
                                                         : checkControl(host, *c));
            m.components.push_back(report.components.size() - 1);
        }
        report.models.push_back(std::move(m));
    }
    // Nothing was selected, for example because the requested model is not in the registry. This
    // is kept apart from an empty report, which passed() would accept.
    if (report.models.empty())
        return std::nullopt;
    return report;
}

} // namespace yoklama
