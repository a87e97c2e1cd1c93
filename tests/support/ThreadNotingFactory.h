#pragma once

#include "platform/Dispatch.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace yoklama::test {

// Wraps a control factory and notes, for every control, the threads it was
// created, called and freed on, and whether a call into a control is under
// way at this moment (seen from any thread).
class ThreadNotingFactory final : public platform::ControlFactory {
public:
    struct Control {
        QThread* created = nullptr;
        std::set<QThread*> called;
        QThread* freed = nullptr;
    };

    explicit ThreadNotingFactory(std::shared_ptr<platform::ControlFactory> inner)
        : m_inner(std::move(inner)), m_state(std::make_shared<State>()) {}

    std::unique_ptr<platform::DispatchObject> create(std::string_view clsid) override {
        auto inner = m_inner->create(clsid);
        const std::lock_guard lock(m_state->lock);
        m_state->controls.push_back({QThread::currentThread(), {}, nullptr});
        return std::make_unique<Noted>(std::move(inner), m_state, m_state->controls.size() - 1);
    }

    bool inCall() const { return m_state->calls.load() > 0; }
    std::vector<Control> controls() const {
        const std::lock_guard lock(m_state->lock);
        return m_state->controls;
    }

private:
    struct State {
        std::mutex lock;
        std::vector<Control> controls;
        std::atomic<int> calls{0};
    };
    class Noted final : public platform::DispatchObject {
    public:
        Noted(std::unique_ptr<platform::DispatchObject> inner, std::shared_ptr<State> state, std::size_t n)
            : m_inner(std::move(inner)), m_state(std::move(state)), m_n(n) {}
        ~Noted() override {
            m_inner.reset();
            const std::lock_guard lock(m_state->lock);
            m_state->controls[m_n].freed = QThread::currentThread();
        }
        platform::OleVariant invoke(platform::DispatchId member,
                                    std::span<platform::OleVariant> args) override {
            {
                const std::lock_guard lock(m_state->lock);
                m_state->controls[m_n].called.insert(QThread::currentThread());
            }
            ++m_state->calls;
            struct Done {
                State& s;
                ~Done() { --s.calls; }
            } done{*m_state};
            return m_inner->invoke(member, args);
        }
        std::string lastFailureText() const override { return m_inner->lastFailureText(); }

    private:
        std::unique_ptr<platform::DispatchObject> m_inner;
        std::shared_ptr<State> m_state;
        std::size_t m_n;
    };

    std::shared_ptr<platform::ControlFactory> m_inner;
    std::shared_ptr<State> m_state;
};

} // namespace yoklama::test
