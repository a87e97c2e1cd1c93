#pragma once

#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama::test {

// Dispatch ids of the four controls by operation name.
using DispatchNames = std::map<int, std::string>;
const DispatchNames& dispatchNames(std::string_view clsid);

// A fake terminal control that records every call with its arguments, e.g.
// "ConnectNetwork(1,127.0.0.1,4370,0)", and answers from a script: results by
// operation name (default true), records to deliver to the fetch operations, and
// operations that throw.
struct ControlScript {
    std::map<std::string, bool> results;            // operation -> result
    std::map<std::string, std::string> throws;      // operation -> exception message
    std::int32_t count = 0;                         // ReadStatusValue(…, 6, …)
    std::vector<std::vector<std::int32_t>> records; // values delivered by each fetch
    std::size_t throwOnFetch = SIZE_MAX;            // the n-th fetch (0-based) throws
    std::vector<std::int32_t> enrol;                // DownloadEnrolData's array
    std::vector<std::int32_t> uploaded;             // the last UploadEnrolData's array
    std::map<std::string, int> failCalls;           // whole call text -> how many times it fails first
    std::string failureText;                        // the control's own text of a failed call
};

class RecordingControl : public platform::DispatchObject {
public:
    // destroyed counts this control when it goes.
    RecordingControl(std::string_view clsid, ControlScript& script, std::vector<std::string>& events,
                     int& destroyed)
        : m_names(dispatchNames(clsid)), m_script(script), m_events(events), m_destroyed(destroyed) {}
    ~RecordingControl() override { ++m_destroyed; }
    RecordingControl(const RecordingControl&) = delete;
    RecordingControl& operator=(const RecordingControl&) = delete;
    platform::OleVariant invoke(platform::DispatchId member, std::span<platform::OleVariant> args) override;
    std::string lastFailureText() const override {
        return m_lastFailed ? m_script.failureText : std::string();
    }

private:
    const DispatchNames& m_names;
    ControlScript& m_script;
    std::vector<std::string>& m_events;
    int& m_destroyed;
    std::size_t m_fetched = 0;
    bool m_lastFailed = false;
};

// Creates recording controls; an identifier listed in unregistered raises as an
// unregistered control does. Outlives every control it creates.
class RecordingFactory : public platform::ControlFactory {
public:
    explicit RecordingFactory(std::vector<std::string>& events) : m_events(events) {}
    ControlScript script;
    bool unregistered = false;
    int created = 0;
    std::unique_ptr<platform::DispatchObject> create(std::string_view clsid) override {
        if (unregistered)
            throw DispatchError("Sınıf kayıtlı değil: " + std::string(clsid));
        ++created;
        m_events.push_back("create");
        return std::make_unique<RecordingControl>(clsid, script, m_events, m_destroyed);
    }
    // Controls created and not yet destroyed: 0 once every sequence has ended.
    int live() const { return created - m_destroyed; }

private:
    std::vector<std::string>& m_events;
    int m_destroyed = 0;
};

// Hands a run that owns its factory (yoklama-cli's) the test's recording
// factory, which outlives the run.
class ForwardingFactory final : public platform::ControlFactory {
public:
    explicit ForwardingFactory(platform::ControlFactory& to) : m_to(to) {}
    std::unique_ptr<platform::DispatchObject> create(std::string_view clsid) override {
        return m_to.create(clsid);
    }

private:
    platform::ControlFactory& m_to;
};

// Hands out another factory's controls and counts those still alive, for the
// window, which creates the registered controls.
class CountingFactory : public platform::ControlFactory {
public:
    explicit CountingFactory(std::shared_ptr<platform::ControlFactory> inner) : m_inner(std::move(inner)) {}
    std::unique_ptr<platform::DispatchObject> create(std::string_view clsid) override;
    int live() const { return *m_live; }

private:
    std::shared_ptr<platform::ControlFactory> m_inner;
    std::shared_ptr<int> m_live = std::make_shared<int>(0);
};

// Terminal SDK objects still alive in this process: the factory's controls and
// the Finger Keeper wrappers. No sequence keeps one past its end.
template <class Factory> int liveSdkObjects(const Factory& controls) {
    return controls.live() + TFingerKeeper::liveInstances();
}

} // namespace yoklama::test
