#include "Termsim.h"

#include "wire/Client.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace yoklama::test {
namespace {

constexpr std::size_t TerminalsInFile = 13;

std::vector<TermsimTerminal> parseReadyLine(const std::string& line) {
    // Each terminal is one flat object of the line; its fields in any order.
    std::vector<TermsimTerminal> terminals;
    const std::regex object(R"(\{[^{}]*\})");
    const std::regex family(R"re("family"\s*:\s*"([^"]*)")re");
    const std::regex device(R"re("device"\s*:\s*(\d+))re");
    const std::regex port(R"re("port"\s*:\s*(\d+))re");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), object); it != std::sregex_iterator();
         ++it) {
        const std::string text = it->str();
        std::smatch f, d, p;
        if (!std::regex_search(text, f, family) || !std::regex_search(text, d, device) ||
            !std::regex_search(text, p, port))
            continue;
        terminals.push_back({f[1].str(), std::stoi(d[1].str()), std::stoi(p[1].str())});
    }
    return terminals;
}

} // namespace

const std::vector<TermsimTerminal>& termsimTerminals() {
    static const std::vector<TermsimTerminal> terminals = [] {
        const char* ready = std::getenv("YOKLAMA_TERMSIM_READY");
        return ready != nullptr ? parseReadyLine(ready) : std::vector<TermsimTerminal>{};
    }();
    if (terminals.size() != TerminalsInFile)
        ADD_FAILURE()
            << "YOKLAMA_TERMSIM_READY lists " << terminals.size() << " terminals, not " << TerminalsInFile
            << ": start the tests with ctest (ctest --preset windows -L wine), which starts termsim "
            << "with standins-terminals.json";
    return terminals;
}

int termsimPort(std::size_t index) {
    const auto& terminals = termsimTerminals();
    return index < terminals.size() ? terminals[index].port : 0;
}

std::string termsimState(std::size_t index) {
    try {
        wire::Client client;
        client.connect("127.0.0.1", termsimPort(index));
        std::vector<unsigned char> request;
        wire::beginFrame(request);
        request.push_back(static_cast<unsigned char>(wire::Op::State));
        wire::finishFrame(request);
        std::vector<unsigned char> answer;
        client.call(request, answer);
        if (answer.empty() || answer[0] != static_cast<unsigned char>(wire::Answer::Ok)) {
            ADD_FAILURE() << "termsim refused the state query";
            return {};
        }
        return std::string(answer.begin() + 1, answer.end());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "termsim state: " << e.what();
        return {};
    }
}

long long stateValue(const std::string& state, const char* field) {
    std::string pattern = "\"";
    pattern += field;
    pattern += R"re("\s*:\s*(-?\d+|true|false))re";
    const std::regex value(pattern);
    std::smatch m;
    if (!std::regex_search(state, m, value)) {
        ADD_FAILURE() << "no " << field << " in " << state.substr(0, 200);
        return -1;
    }
    return m[1] == "true" ? 1 : m[1] == "false" ? 0 : std::stoll(m[1].str());
}

} // namespace yoklama::test
